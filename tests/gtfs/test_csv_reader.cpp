/*
 * Feeds small byte strings through CsvReader and compares the records, or the fault, with what
 * each table row expects. Both tests go through readAll, which drains the reader before asking for
 * its error and line. The first test covers input that must read without error, the second input
 * that must stop with a message and a line.
 */
#include "gtfs/CsvReader.h"

#include <gtest/gtest.h>

using namespace velodna;

namespace {

struct Record {
    int line;
    QStringList fields;
};

std::vector<Record> readAll(const QByteArray& bytes, QString* error = nullptr, int* errorLine = nullptr)
{
    CsvReader r(bytes);
    std::vector<Record> out;
    QStringList f;
    // next() returns false both at the end of the input and at a fault, so only error(), read
    // after the loop, tells them apart.
    while (r.next(f))
        out.push_back({r.line(), f});
    if (error)
        *error = r.error();
    if (errorLine)
        *errorLine = r.line();
    return out;
}

} // namespace

TEST(CsvReader, ReadsFieldsAndTheirStartingLines)
{
    // The byte order mark is a separate literal because the "a" after it would otherwise be read
    // as another hex digit of \xBF.
    const struct {
        const char* name;
        QByteArray text;
        std::vector<Record> expected;
    } cases[] = {
        {"bom and crlf",
         "\xEF\xBB\xBF"
         "a,b\r\n1,2\r\n",
         {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        {"no final line end", "a\n1", {{1, {"a"}}, {2, {"1"}}}},
        {"quoted comma and quote", "\"x,\"\"y\"\"\",z\n", {{1, {"x,\"y\"", "z"}}}},
        {"line break inside quotes moves the line count",
         "\"a\nb\",c\nd\n",
         {{1, {"a\nb", "c"}}, {3, {"d"}}}},
        {"blank lines carry no record", "a\n\n\r\nb\n", {{1, {"a"}}, {4, {"b"}}}},
        {"lone cr ends a line", "a\rb\r", {{1, {"a"}}, {2, {"b"}}}},
        {"empty fields", ",,\n", {{1, {"", "", ""}}}},
        {"spaces after a closing quote", "\"a\"  ,b\n", {{1, {"a", "b"}}}},
        {"utf-8 kept", "中央駅前,𠮷\n", {{1, {QStringLiteral("中央駅前"), QStringLiteral("𠮷")}}}},
    };
    for (const auto& c : cases) {
        QString error;
        const std::vector<Record> got = readAll(c.text, &error);
        EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
        // Must be fatal: the loop below indexes expected by got's size.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].line, c.expected[i].line) << c.name << " record " << i;
            EXPECT_EQ(got[i].fields, c.expected[i].fields) << c.name << " record " << i;
        }
    }
}

TEST(CsvReader, StopsAtTheFirstFaultWithItsLine)
{
    const struct {
        const char* name;
        QByteArray text;
        int line;
        const char* mentions;
    } cases[] = {
        {"unclosed quote", "a\nb\n\"c,d\ne\n", 3, "never closed"},
        {"text after closing quote", "a\n\"b\"x,c\n", 2, "after the closing quote"},
        {"not utf-8", "a\nb\n\x82\xa0\n", 3, "not UTF-8"},
        {"cut-off sequence at the end", "a\n\xe3\x81", 2, "not UTF-8"},
        {"encoded surrogate", "\xed\xa0\x80\n", 1, "not UTF-8"},
    };
    for (const auto& c : cases) {
        QString error;
        int line = 0;
        readAll(c.text, &error, &line);
        EXPECT_TRUE(error.contains(QLatin1String(c.mentions))) << c.name << ": " << error.toStdString();
        EXPECT_EQ(line, c.line) << c.name;
    }
}
