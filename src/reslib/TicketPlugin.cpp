// The ticket plug-in reader. docs/ticket-plugins.md is the format; this file
// follows it line by line. The reader is strict: the first fault refuses the
// whole file, and nothing is allocated beyond the documented limits.
#include "reslib/TicketPlugin.h"

#include "common/Blanks.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <optional>

namespace velodna {

namespace {

// Ranges for the numbers in a file, passed to parseInt as inclusive limits. Coordinates may be
// negative, so an element can begin left of or above the origin.
constexpr int kMinCoordinate = -1000;
constexpr int kMaxCoordinate = 2000;
constexpr int kMaxBoxSide = 2000;
constexpr int kMaxPenWidth = 50;
constexpr int kMaxBarcodeCount = 8;
constexpr int kMaxHighestRoute = 99999;
constexpr int kMaxStopNumber = 999;
constexpr int kMaxRemarkLines = 100;
// Counts UTF-16 units after the escapes are resolved and before placeholders are filled in;
// finish() limits the filled-in length separately.
constexpr int kMaxTextChars = 500;

const QString kFallbackFamily = QStringLiteral("IPAGothic");
const QString kDefaultSans = QStringLiteral("sans-serif");

TicketPluginError fail(int line, const QString& field, const QString& message)
{
    return TicketPluginError{line, field, message};
}

// One space-separated value of a line: a bare word, a quoted text, or a
// name=value pair whose value may be quoted.
struct Token {
    QString name; // named values only
    // The text without its surrounding quotes and with its escapes resolved.
    QString value;
    bool named = false;
    // Kept because the quotes themselves are gone from value: a positional number must not be
    // quoted, while a template, remark or company name must be.
    bool quoted = false;
};

// Reads the quoted text starting at line[i] == '"'; leaves i after the
// closing quote.
std::optional<TicketPluginError> readQuoted(const QString& line, qsizetype& i, int lineNo,
                                            const QString& field, QString& out)
{
    // Steps over the opening quote. Characters are appended to out, so the caller passes an empty
    // text.
    ++i;
    while (i < line.size()) {
        const QChar c = line[i];
        if (c == u'"') {
            ++i;
            // The next value needs a blank before it, so "a""b" is refused instead of being read
            // as two texts or one.
            if (i < line.size() && !isBlank(line[i]))
                return fail(lineNo, field, QStringLiteral("text follows the closing quote"));
            return std::nullopt;
        }
        if (c == u'\\') {
            // A backslash at the very end escapes nothing; leaving the loop reports the text as
            // unterminated.
            if (i + 1 >= line.size())
                break;
            const QChar e = line[i + 1];
            if (e == u'"' || e == u'\\')
                out += e;
            else if (e == u'n')
                out += u'\n';
            else
                return fail(lineNo, field,
                            QStringLiteral("unknown escape \\%1 (use \\\", \\\\ or \\n)").arg(e));
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    return fail(lineNo, field, QStringLiteral("unterminated quoted text"));
}

// Splits a line into its values, in order. For example, text 10 20 100 30 "To {stop}" size=16 bold
// gives the keyword, four bare numbers, a quoted text, a named value and a bare word. Blanks
// inside quotes do not split. After a fault, tokens holds the values read before it.
std::optional<TicketPluginError> tokenize(const QString& line, int lineNo, QList<Token>& tokens)
{
    qsizetype i = 0;
    while (true) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i >= line.size())
            return std::nullopt;
        // Faults are reported under the line's keyword, which is the first value; while that one
        // is still being read the field is empty.
        const QString field = tokens.isEmpty() ? QString() : tokens.front().value;
        Token t;
        if (line[i] == u'"') {
            t.quoted = true;
            if (auto e = readQuoted(line, i, lineNo, field, t.value))
                return e;
            tokens.append(t);
            continue;
        }
        const qsizetype start = i;
        // The word also ends at a quote, so that the cases below can tell name="text" from a stray
        // quote.
        while (i < line.size() && !isBlank(line[i]) && line[i] != u'"')
            ++i;
        const QString word = line.mid(start, i - start);
        // The first equals sign divides the word, so a=b=c has the name a and the value b=c.
        const qsizetype eq = word.indexOf(u'=');
        if (eq < 0) {
            if (i < line.size() && line[i] == u'"')
                return fail(lineNo, field, QStringLiteral("a quote inside the word \"%1\"").arg(word));
            t.value = word;
        } else {
            t.named = true;
            t.name = word.left(eq);
            if (t.name.isEmpty())
                return fail(lineNo, field, QStringLiteral("a value without a name: \"%1\"").arg(word));
            // The quote may open only right after the equals sign. In font="My Font" the word is
            // font=, with the sign at 4 and a size of 5, so the quoted text is read. In a=b"c" the
            // sign is at 1 and the size is 3, so the line is refused.
            if (eq == word.size() - 1 && i < line.size() && line[i] == u'"') {
                t.quoted = true;
                if (auto e = readQuoted(line, i, lineNo, t.name, t.value))
                    return e;
            } else if (i < line.size() && line[i] == u'"') {
                return fail(lineNo, t.name, QStringLiteral("a quote inside the value \"%1\"").arg(word));
            } else {
                // Nothing after the equals sign gives an empty value, which is left to the checks
                // of the particular attribute.
                t.value = word.mid(eq + 1);
            }
        }
        tokens.append(t);
    }
}

// Decimal integers only: an optional minus and at most nine digits, nothing
// else, within [lo, hi].
std::optional<TicketPluginError> parseInt(const QString& text, int lo, int hi, int lineNo,
                                          const QString& field, int& out)
{
    // The characters are checked one by one because a conversion by Qt would let more through,
    // such as a plus sign. "-" and an empty text have no digits and fail; "007" passes as 7.
    const qsizetype digitsFrom = text.startsWith(u'-') ? 1 : 0;
    const qsizetype digits = text.size() - digitsFrom;
    // Nine digits are at most 999999999, which fits an int, so toInt cannot overflow. This is why
    // a longer number is called malformed and not out of range.
    bool ok = digits >= 1 && digits <= 9;
    for (qsizetype k = digitsFrom; ok && k < text.size(); ++k)
        ok = text[k] >= u'0' && text[k] <= u'9';
    if (!ok)
        return fail(lineNo, field, QStringLiteral("expected a whole number, got \"%1\"").arg(text));
    const int v = text.toInt();
    if (v < lo || v > hi)
        return fail(lineNo, field, QStringLiteral("must be %1..%2, got %3").arg(lo).arg(hi).arg(v));
    out = v;
    return std::nullopt;
}

std::optional<TicketPluginError> parseColour(const QString& text, int lineNo, const QString& field,
                                             QColor& out)
{
    // Colour names and the short form #RGB are refused, though Qt would understand them.
    bool ok = text.size() == 7 && text[0] == u'#';
    for (qsizetype k = 1; ok && k < text.size(); ++k)
        ok = (text[k] >= u'0' && text[k] <= u'9') || (text[k] >= u'a' && text[k] <= u'f') ||
             (text[k] >= u'A' && text[k] <= u'F');
    if (!ok)
        return fail(lineNo, field, QStringLiteral("expected a colour #RRGGBB, got \"%1\"").arg(text));
    // For example, "#FF8000" becomes 0xFF8000, which splits into red 255, green 128 and blue 0.
    const uint rgb = text.mid(1).toUInt(nullptr, 16);
    out = QColor(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff));
    return std::nullopt;
}

// The longest value each placeholder can stand for; the renderer cuts
// values to these lengths.
struct PlaceholderWidth {
    const char16_t* name;
    int maxChars;
};
constexpr PlaceholderWidth kPlaceholders[] = {{u"stop", kTicketPlaceholderMaxChars},
                                              {u"date", kTicketDateTimeMaxChars},
                                              {u"time", kTicketDateTimeMaxChars},
                                              {u"route", 11}, // "-2147483648"
                                              {u"ticket", 6},
                                              {u"row", 6}, // "-32768"
                                              {u"company", kTicketPlaceholderMaxChars}};

// Looks a word up in the table, matching case, so {Stop} is unknown. The result points into the
// constant table and stays valid; nullptr means that there is no such placeholder. Checking and
// measuring both go through here, so they cannot disagree about the known words.
const PlaceholderWidth* findPlaceholder(QStringView word)
{
    for (const PlaceholderWidth& p : kPlaceholders)
        if (word == QStringView(p.name))
            return &p;
    return nullptr;
}

// Calls found(from, close, word) for each {word} of letters, '-' and '_'.
// Braces that do not enclose such a word are taken literally.
template <typename Found> void scanPlaceholders(const QString& text, Found found)
{
    // from and close are the positions of the two braces, so a placeholder takes up close - from +
    // 1 characters. The word is a view into text and must not outlive it.
    qsizetype from = 0;
    while ((from = text.indexOf(u'{', from)) >= 0) {
        const qsizetype close = text.indexOf(u'}', from + 1);
        // With no closing brace after this point, no later opening brace can have one either.
        if (close < 0)
            break;
        const QStringView word = QStringView(text).sliced(from + 1, close - from - 1);
        bool isWord = !word.isEmpty();
        for (QChar c : word)
            isWord =
                isWord && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-' || c == u'_');
        if (isWord)
            found(from, close, word);
        // After a literal brace the search moves on by one character, not past the closing brace.
        // In "{a {stop}" the first brace encloses "a {stop", which is no word, and the search from
        // position 1 still finds {stop} at 3.
        from = isWord ? close + 1 : from + 1;
    }
}

// A text may use the placeholders above; any other {word} is a mistake in
// the file.
std::optional<TicketPluginError> checkPlaceholders(const QString& text, int lineNo, const QString& field)
{
    std::optional<TicketPluginError> error;
    scanPlaceholders(text, [&](qsizetype, qsizetype, QStringView word) {
        // The scan cannot be stopped from here, so later mistakes are passed over and the first
        // one is reported.
        if (!error && !findPlaceholder(word))
            error = fail(lineNo, field, QStringLiteral("unknown placeholder {%1}").arg(word));
    });
    return error;
}

// The values of one line after its keyword: positional values in order,
// named values each at most once, every one used.
class LineArgs {
  public:
    // The calls have a fixed order: positional() divides the values, named() checks the remainder,
    // and then the getters may be used. Before positional() has run there is nothing for named()
    // to check, and it would accept any line.
    LineArgs(int lineNo, QString keyword, QList<Token> tokens)
        : lineNo_(lineNo), keyword_(std::move(keyword)), tokens_(std::move(tokens))
    {
    }

    // The first count values are positional; whatever follows is checked by
    // named().
    std::optional<TicketPluginError> positional(qsizetype count, const QString& what)
    {
        // A count of 0 always succeeds, but the call is still needed, because it hands all values
        // over to named().
        bool ok = tokens_.size() >= count;
        for (qsizetype k = 0; ok && k < count; ++k)
            ok = !tokens_[k].named;
        if (!ok)
            return fail(lineNo_, keyword_, QStringLiteral("expected %1").arg(what));
        pos_ = tokens_.mid(0, count);
        rest_ = tokens_.mid(count);
        return std::nullopt;
    }

    // k must be below the count given to positional(); it is not checked here.
    const Token& at(qsizetype k) const { return pos_[k]; }

    std::optional<TicketPluginError> intAt(qsizetype k, int lo, int hi, const QString& field, int& out) const
    {
        // The digits in "12" would pass parseInt, so the quotes have to be refused before it is
        // called.
        if (pos_[k].quoted)
            return fail(lineNo_, field, QStringLiteral("expected a whole number, got quoted text"));
        return parseInt(pos_[k].value, lo, hi, lineNo_, field, out);
    }

    // Checks that the remaining values are known named values or flags, each
    // once. names: allowed names; flags: allowed bare words.
    std::optional<TicketPluginError> named(const QStringList& names, const QStringList& flags = {})
    {
        // Surplus positional values end up here as well: in frame 1 2 3 4 5 the last 5 is neither
        // a named value nor a known flag and is refused.
        for (const Token& t : rest_) {
            const QString key = t.named ? t.name : t.value;
            if (!t.named && (t.quoted || !flags.contains(key)))
                return fail(lineNo_, keyword_,
                            t.quoted ? QStringLiteral("unexpected quoted text \"%1\"").arg(t.value)
                                     : QStringLiteral("unexpected value \"%1\"").arg(t.value));
            if (t.named && !names.contains(key))
                return fail(lineNo_, key, QStringLiteral("unknown attribute of %1").arg(keyword_));
            // Flags and named values share one list, so a repeated bold is caught just like a
            // repeated size.
            if (seen_.contains(key))
                return fail(lineNo_, key, QStringLiteral("given twice"));
            seen_.append(key);
            if (t.named)
                values_.insert(key, t.value);
        }
        return std::nullopt;
    }

    // Answers for flags and named values alike. value() gives an empty text for a name that was
    // not given, so ask here to tell an absent value from an empty one.
    bool has(const QString& name) const { return seen_.contains(name); }
    QString value(const QString& name) const { return values_.value(name); }

    std::optional<TicketPluginError> require(const QString& name) const
    {
        if (!has(name))
            return fail(lineNo_, name, QStringLiteral("missing from %1").arg(keyword_));
        return std::nullopt;
    }

    std::optional<TicketPluginError> intNamed(const QString& name, int lo, int hi, int& out) const
    {
        // An absent name would fail as an empty number. Callers use has() for optional values and
        // require() for compulsory ones first, so that the message fits. Quotes make no difference
        // to a named number: size="16" reads as 16.
        return parseInt(value(name), lo, hi, lineNo_, name, out);
    }

  private:
    int lineNo_;
    QString keyword_;
    QList<Token> tokens_;
    QList<Token> pos_;
    QList<Token> rest_;
    // Holds the flags too, which have no entry in values_.
    QStringList seen_;
    QHash<QString, QString> values_;
};

// Builds the plug-in from its lines. line() is called for each line in file order, finish() once
// after the last, and take() after finish() has succeeded. Any fault ends the reading, and what
// has been collected by then must not be used.
class Reader {
  public:
    std::optional<TicketPluginError> line(int lineNo, const QString& text)
    {
        QList<Token> tokens;
        if (auto e = tokenize(text, lineNo, tokens))
            return e;
        if (tokens.isEmpty())
            return std::nullopt;
        // Taking the keyword off the list makes index 0 of the arguments the first value after it.
        const Token head = tokens.takeFirst();
        if (head.named || head.quoted)
            return fail(lineNo, QString(), QStringLiteral("a line must start with a keyword"));
        const QString& kw = head.value;
        LineArgs args(lineNo, kw, tokens);

        static const QStringList info = {QStringLiteral("size"), QStringLiteral("prints"),
                                         QStringLiteral("barcodes"), QStringLiteral("companies"),
                                         QStringLiteral("paper")};
        if (info.contains(kw)) {
            // Line numbers start at 1, so the 0 that the hash returns for an unknown keyword means
            // that it has not been given yet.
            if (const int first = firstLine_.value(kw); first > 0)
                return fail(lineNo, kw, QStringLiteral("given twice (first on line %1)").arg(first));
            // Noted before the values are read, which is enough because a fault in them ends the
            // reading anyway. finish() uses these entries to find missing lines.
            firstLine_.insert(kw, lineNo);
        }
        if (kw == u"size")
            return size(args);
        if (kw == u"prints")
            return prints(args);
        if (kw == u"barcodes")
            return barcodes(lineNo, args);
        if (kw == u"companies")
            return companies(args);
        if (kw == u"paper")
            return paper(lineNo, args);
        if (kw == u"remark")
            return remark(lineNo, args);
        if (kw == u"company")
            return company(lineNo, args);
        if (kw == u"text" || kw == u"line" || kw == u"frame" || kw == u"barcode") {
            // Checked before the element is parsed, so one beyond the limit is never built or
            // stored.
            if (int(p_.elements.size()) >= kTicketPluginMaxElements)
                return fail(lineNo, kw,
                            QStringLiteral("more than %1 layout elements").arg(kTicketPluginMaxElements));
            // The keyword is tested first, so the counter moves for text elements alone. It
            // already includes the present one, so exactly the maximum is accepted.
            if (kw == u"text" && ++textElements_ > kTicketPluginMaxTextElements)
                return fail(lineNo, kw,
                            QStringLiteral("more than %1 text elements").arg(kTicketPluginMaxTextElements));
            if (kw == u"barcode" && ++barcodeElements_ > kTicketPluginMaxBarcodeElements)
                return fail(
                    lineNo, kw,
                    QStringLiteral("more than %1 barcode elements").arg(kTicketPluginMaxBarcodeElements));
            return element(lineNo, kw, args);
        }
        return fail(lineNo, kw, QStringLiteral("unknown keyword"));
    }

    // Makes the checks that need the whole file. Keywords may come in any order, so a barcode
    // element can stand before the prints line that allows it, and a text using {company} before
    // the company names.
    std::optional<TicketPluginError> finish()
    {
        // paper is absent from this list because it is optional; without it the colour keeps its
        // initial value.
        for (const char* kw : {"size", "prints", "barcodes", "companies"})
            if (!firstLine_.contains(QLatin1String(kw)))
                return fail(0, QLatin1String(kw),
                            QStringLiteral("missing (every information line must be given once)"));
        if (p_.info.companySwitching > 0 && p_.companies.isEmpty())
            return fail(firstLine_.value(QStringLiteral("companies")), QStringLiteral("switch"),
                        QStringLiteral("company switching is on but no company line is given"));
        for (const TicketElement& e : p_.elements)
            if (e.kind == TicketElementKind::Barcode && p_.info.printsBarcode != 1)
                return fail(e.sourceLine, QStringLiteral("barcode"),
                            QStringLiteral("a barcode element, but the plug-in does not print barcodes"));
        int total = 0;
        for (const TicketElement& e : p_.elements) {
            if (e.kind != TicketElementKind::Text)
                continue;
            // Both the length of each text and the running sum are limited, so many texts that are
            // acceptable singly can still be refused together. The fault names the line that takes
            // the sum over the limit.
            const int longest = longestTicketText(e.text, p_.companies);
            if (longest > kTicketPluginMaxTextChars)
                return fail(e.sourceLine, QStringLiteral("text"),
                            QStringLiteral("comes to up to %1 characters with its placeholders filled in, "
                                           "more than %2")
                                .arg(longest)
                                .arg(kTicketPluginMaxTextChars));
            total += longest;
            if (total > kTicketPluginMaxTotalTextChars)
                return fail(e.sourceLine, QStringLiteral("text"),
                            QStringLiteral("the texts up to this one come to up to %1 characters with their "
                                           "placeholders filled in, more than the %2 of a whole ticket")
                                .arg(total)
                                .arg(kTicketPluginMaxTotalTextChars));
        }
        return std::nullopt;
    }

    // Moves the plug-in out, so it can be called once and the reader is finished afterwards.
    TicketPlugin take() { return std::move(p_); }

  private:
    std::optional<TicketPluginError> size(LineArgs& a)
    {
        if (auto e = a.positional(2, QStringLiteral("width and height")))
            return e;
        // An empty list of names allows nothing after the two numbers. This runs before they are
        // parsed, so a surplus value is reported ahead of a bad number.
        if (auto e = a.named({}))
            return e;
        if (auto e = a.intAt(0, 1, kTicketPluginMaxPreviewSide, QStringLiteral("size"), p_.info.previewWidth))
            return e;
        return a.intAt(1, 1, kTicketPluginMaxPreviewSide, QStringLiteral("size"), p_.info.previewHeight);
    }

    std::optional<TicketPluginError> prints(LineArgs& a)
    {
        const QStringList names = {QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("route"),
                                   QStringLiteral("stop"), QStringLiteral("barcode")};
        // Runs parallel to names: the entry at each index receives the value of the name at that
        // index, so both lists must be changed together.
        qint32* fields[] = {&p_.info.printsDate, &p_.info.printsTime, &p_.info.printsRoute,
                            &p_.info.printsStopName, &p_.info.printsBarcode};
        if (auto e = a.positional(0, QStringLiteral("only named values")))
            return e;
        if (auto e = a.named(names))
            return e;
        for (qsizetype k = 0; k < names.size(); ++k) {
            // All five have to be written out, as 0 or 1; none has a default in the file.
            if (auto e = a.require(names[k]))
                return e;
            if (auto e = a.intNamed(names[k], 0, 1, *fields[k]))
                return e;
        }
        return std::nullopt;
    }

    std::optional<TicketPluginError> barcodes(int lineNo, LineArgs& a)
    {
        if (auto e = a.positional(0, QStringLiteral("only named values")))
            return e;
        const QStringList names = {QStringLiteral("count"), QStringLiteral("highest-route"),
                                   QStringLiteral("method"), QStringLiteral("stops")};
        if (auto e = a.named(names))
            return e;
        // The four values are compulsory even in a plug-in that prints no barcodes.
        for (const QString& n : names)
            if (auto e = a.require(n))
                return e;
        TicketPluginInfo& i = p_.info;
        if (auto e = a.intNamed(names[0], 0, kMaxBarcodeCount, i.barcodeCount))
            return e;
        if (auto e = a.intNamed(names[1], 0, kMaxHighestRoute, i.highestRoute))
            return e;
        if (auto e = a.intNamed(names[2], 1, 2, i.barcodeRouteMethod))
            return e;
        const QString stops = a.value(names[3]);
        const qsizetype dash = stops.indexOf(u'-');
        // For example, "1-80" has its dash at 1 and gives the stops 1 and 80. "12" has no dash and
        // "-5" has nothing before it, so both are refused here. In "1--5" the second part is -5,
        // which fails its range.
        if (dash <= 0)
            return fail(lineNo, names[3], QStringLiteral("expected FIRST-LAST, got \"%1\"").arg(stops));
        if (auto e = parseInt(stops.left(dash), 0, kMaxStopNumber, lineNo, names[3], i.firstStop))
            return e;
        if (auto e = parseInt(stops.mid(dash + 1), 0, kMaxStopNumber, lineNo, names[3], i.lastStop))
            return e;
        // Equal ends are accepted and mean a range of one stop.
        if (i.firstStop > i.lastStop)
            return fail(
                lineNo, names[3],
                QStringLiteral("the first stop %1 is after the last %2").arg(i.firstStop).arg(i.lastStop));
        return std::nullopt;
    }

    std::optional<TicketPluginError> companies(LineArgs& a)
    {
        if (auto e = a.positional(0, QStringLiteral("only named values")))
            return e;
        if (auto e = a.named({QStringLiteral("switch")}))
            return e;
        if (auto e = a.require(QStringLiteral("switch")))
            return e;
        // finish() checks that a value of 1 goes with at least one company line, since those lines
        // may come later.
        return a.intNamed(QStringLiteral("switch"), 0, 1, p_.info.companySwitching);
    }

    std::optional<TicketPluginError> paper(int lineNo, LineArgs& a)
    {
        if (auto e = a.positional(1, QStringLiteral("a colour")))
            return e;
        if (auto e = a.named({}))
            return e;
        return parseColour(a.at(0).value, lineNo, QStringLiteral("paper"), p_.paper);
    }

    // Shared by remark and company. An unquoted text of several words fails in named(), at its
    // second word; a single unquoted word gets as far as the message about double quotes.
    std::optional<TicketPluginError> quotedText(int lineNo, const QString& kw, LineArgs& a, QString& out)
    {
        if (auto e = a.positional(1, QStringLiteral("one quoted text")))
            return e;
        if (auto e = a.named({}))
            return e;
        if (!a.at(0).quoted)
            return fail(lineNo, kw, QStringLiteral("the text must be in double quotes"));
        out = a.at(0).value;
        if (out.size() > kMaxTextChars)
            return fail(lineNo, kw, QStringLiteral("longer than %1 characters").arg(kMaxTextChars));
        return std::nullopt;
    }

    std::optional<TicketPluginError> remark(int lineNo, LineArgs& a)
    {
        if (++remarkLines_ > kMaxRemarkLines)
            return fail(lineNo, QStringLiteral("remark"),
                        QStringLiteral("more than %1 remark lines").arg(kMaxRemarkLines));
        QString text;
        if (auto e = quotedText(lineNo, QStringLiteral("remark"), a, text))
            return e;
        // The line count decides on the separator, not the text so far, so an empty first remark
        // still leaves a blank line above the second.
        p_.remarks += (remarkLines_ > 1 ? QStringLiteral("\n") : QString()) + text;
        return std::nullopt;
    }

    std::optional<TicketPluginError> company(int lineNo, LineArgs& a)
    {
        // This tests the names already stored, so the maximum itself is reached and the next line
        // is refused.
        if (p_.companies.size() >= kTicketPluginMaxCompanies)
            return fail(lineNo, QStringLiteral("company"),
                        QStringLiteral("more than %1 companies").arg(kTicketPluginMaxCompanies));
        QString name;
        if (auto e = quotedText(lineNo, QStringLiteral("company"), a, name))
            return e;
        // The escape \n can put a line feed into a quoted text, so it has to be excluded here.
        // Surrounding blanks are kept: the trimmed copy serves the test alone.
        if (name.trimmed().isEmpty() || name.contains(u'\n'))
            return fail(lineNo, QStringLiteral("company"),
                        QStringLiteral("a company name must be one non-empty line"));
        // longestTicketText counts a company at no more than this length, so a longer name is
        // refused here instead of being cut when it is filled in.
        if (name.size() > kTicketPlaceholderMaxChars)
            return fail(
                lineNo, QStringLiteral("company"),
                QStringLiteral("a company name longer than %1 characters").arg(kTicketPlaceholderMaxChars));
        p_.companies.append(name);
        return std::nullopt;
    }

    // Reads X Y W H from the first four positional values. The sides must be at least 1, so the
    // rectangle is never empty. The values are collected in locals, and el.rect stays as it was on
    // a fault.
    std::optional<TicketPluginError> box(LineArgs& a, TicketElement& el, const QString& kw)
    {
        int x = 0, y = 0, w = 0, h = 0;
        if (auto e = a.intAt(0, kMinCoordinate, kMaxCoordinate, kw, x))
            return e;
        if (auto e = a.intAt(1, kMinCoordinate, kMaxCoordinate, kw, y))
            return e;
        if (auto e = a.intAt(2, 1, kMaxBoxSide, kw, w))
            return e;
        if (auto e = a.intAt(3, 1, kMaxBoxSide, kw, h))
            return e;
        el.rect = QRect(x, y, w, h);
        return std::nullopt;
    }

    // Reads one layout element into a local object and adds it at the end, so a fault leaves the
    // list without a half-read element. Attributes that are not given keep the initial values of
    // TicketElement. The order within each branch is the same: count the positional values, check
    // the named ones, then convert.
    std::optional<TicketPluginError> element(int lineNo, const QString& kw, LineArgs& a)
    {
        TicketElement el;
        el.sourceLine = lineNo;
        if (kw == u"text") {
            el.kind = TicketElementKind::Text;
            if (auto e = a.positional(5, QStringLiteral("X Y W H \"template\"")))
                return e;
            if (auto e = a.named({QStringLiteral("font"), QStringLiteral("size"), QStringLiteral("align"),
                                  QStringLiteral("colour")},
                                 {QStringLiteral("bold")}))
                return e;
            if (auto e = box(a, el, kw))
                return e;
            if (!a.at(4).quoted)
                return fail(lineNo, kw, QStringLiteral("the template must be in double quotes"));
            el.text = a.at(4).value;
            if (el.text.size() > kMaxTextChars)
                return fail(lineNo, kw, QStringLiteral("longer than %1 characters").arg(kMaxTextChars));
            // Checked now, while the line number is at hand, so that finish() measures texts made
            // up of known placeholders.
            if (auto e = checkPlaceholders(el.text, lineNo, kw))
                return e;
            const QString family = a.value(QStringLiteral("font")).trimmed();
            // The test for has() separates font="", a mistake, from no font at all, which leaves
            // the fallbacks.
            if (a.has(QStringLiteral("font")) && family.isEmpty())
                return fail(lineNo, QStringLiteral("font"), QStringLiteral("an empty font family"));
            // Skipping the fallback family here keeps it from being listed twice.
            if (!family.isEmpty() && family != kFallbackFamily)
                el.fontFamilies.append(family);
            // The order is the order of preference: font=serif gives serif, IPAGothic, sans-serif.
            el.fontFamilies << kFallbackFamily << kDefaultSans;
            if (a.has(QStringLiteral("size")))
                if (auto e =
                        a.intNamed(QStringLiteral("size"), 1, kTicketPluginMaxFontPixels, el.fontPixelSize))
                    return e;
            el.bold = a.has(QStringLiteral("bold"));
            if (a.has(QStringLiteral("align"))) {
                // The spelling must match exactly. The vertical part is centred in each of the
                // three cases.
                const QString al = a.value(QStringLiteral("align"));
                if (al == u"left")
                    el.align = Qt::AlignLeft | Qt::AlignVCenter;
                else if (al == u"center")
                    el.align = Qt::AlignHCenter | Qt::AlignVCenter;
                else if (al == u"right")
                    el.align = Qt::AlignRight | Qt::AlignVCenter;
                else
                    return fail(lineNo, QStringLiteral("align"),
                                QStringLiteral("expected left, center or right, got \"%1\"").arg(al));
            }
        } else if (kw == u"line") {
            el.kind = TicketElementKind::Line;
            if (auto e = a.positional(4, QStringLiteral("X1 Y1 X2 Y2")))
                return e;
            if (auto e = a.named({QStringLiteral("width"), QStringLiteral("colour")}))
                return e;
            int c[4] = {};
            for (int k = 0; k < 4; ++k)
                if (auto e = a.intAt(k, kMinCoordinate, kMaxCoordinate, kw, c[k]))
                    return e;
            // This constructor takes the points as opposite corners without sorting them. A line
            // from 50,10 to 10,10 gives a rectangle with a width of -39, so the start is its
            // topLeft() and the end is kept separately in lineEnd.
            el.rect = QRect(QPoint(c[0], c[1]), QPoint(c[2], c[3]));
            el.lineEnd = QPoint(c[2], c[3]);
        } else if (kw == u"frame") {
            el.kind = TicketElementKind::Frame;
            if (auto e = a.positional(4, QStringLiteral("X Y W H")))
                return e;
            if (auto e = a.named({QStringLiteral("width"), QStringLiteral("colour")}))
                return e;
            if (auto e = box(a, el, kw))
                return e;
        } else {
            // line() passes on four keywords, and the other three are dealt with above, so this is
            // a barcode.
            el.kind = TicketElementKind::Barcode;
            if (auto e = a.positional(4, QStringLiteral("X Y W H")))
                return e;
            if (auto e = a.named({QStringLiteral("direction"), QStringLiteral("colour")}))
                return e;
            if (auto e = box(a, el, kw))
                return e;
            if (a.has(QStringLiteral("direction")))
                if (auto e = a.intNamed(QStringLiteral("direction"), 0, 1, el.direction))
                    return e;
        }
        // Shared by several kinds. named() has already refused width on text and barcode lines, so
        // it can be present here for lines and frames alone.
        if (a.has(QStringLiteral("width")))
            if (auto e = a.intNamed(QStringLiteral("width"), 1, kMaxPenWidth, el.penWidth))
                return e;
        if (a.has(QStringLiteral("colour")))
            if (auto e = parseColour(a.value(QStringLiteral("colour")), lineNo, QStringLiteral("colour"),
                                     el.colour))
                return e;
        p_.elements.push_back(std::move(el));
        return std::nullopt;
    }

    TicketPlugin p_;
    // Information keywords with the line they were given on; 0 from value() means not given.
    QHash<QString, int> firstLine_;
    // Counts remark lines, not the line feeds inside them.
    int remarkLines_ = 0;
    int textElements_ = 0;
    int barcodeElements_ = 0;
};

// A byte-level look at the file before it is decoded: NULs and other control
// bytes mark a binary file.
std::optional<TicketPluginError> checkBytes(const QByteArray& bytes)
{
    // Counted along with the bytes so that a fault can name its line, the same number
    // parseTicketPlugin would give it.
    int lineNo = 1;
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        // Where char is signed, a byte from 0x80 up would be negative and look like a control
        // character. As unsigned values the bytes of multi-byte UTF-8 characters lie above 0x7f
        // and pass.
        const uchar c = uchar(bytes[k]);
        if (c == '\n')
            ++lineNo;
        else if (c == 0)
            return fail(lineNo, QString(), QStringLiteral("binary data (a NUL byte): not a text file"));
        else if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7f)
            return fail(lineNo, QString(),
                        QStringLiteral("a control character (0x%1)").arg(c, 2, 16, QChar(u'0')));
        else if (c == '\r' && (k + 1 >= bytes.size() || bytes[k + 1] != '\n'))
            return fail(lineNo, QString(), QStringLiteral("a carriage return not followed by a line feed"));
    }
    return std::nullopt;
}

} // namespace

int ticketPlaceholderMaxChars(QStringView name)
{
    const PlaceholderWidth* p = findPlaceholder(name);
    // The -1 for an unknown name means "no limit" to cutTicketText.
    return p ? p->maxChars : -1;
}

// Starts from the length of the template and, for each known placeholder, adds its longest value
// less its own length. "Stop {route}!" has 13 characters; {route} takes up 7 and can become 11, so
// the result is 17. Unknown words count as written.
int longestTicketText(const QString& templateText, const QStringList& companies)
{
    // Stays 0 without companies, so {company} then counts as an empty text.
    qsizetype longestCompany = 0;
    for (const QString& c : companies)
        longestCompany = std::max(longestCompany, std::min<qsizetype>(c.size(), kTicketPlaceholderMaxChars));
    qsizetype total = templateText.size();
    scanPlaceholders(templateText, [&](qsizetype from, qsizetype close, QStringView word) {
        if (const PlaceholderWidth* p = findPlaceholder(word))
            total += (word == u"company" ? longestCompany : p->maxChars) - (close - from + 1);
    });
    // The sum is kept in a wider type and capped, so a very long text cannot wrap to a negative
    // length.
    return int(std::min<qsizetype>(total, std::numeric_limits<int>::max()));
}

QString cutTicketText(const QString& text, int maxChars)
{
    if (maxChars < 0 || text.size() <= maxChars)
        return text;
    qsizetype n = maxChars;
    // A character outside the basic plane takes two units. If the cut would fall between them, the
    // whole character goes: with a limit of 3 and a pair at 2 and 3, two units remain. text[n]
    // exists because the text is longer than the limit.
    if (n > 0 && text[n - 1].isHighSurrogate() && text[n].isLowSurrogate())
        --n;
    return text.left(n);
}

// The order is fixed, since plgInfoLines reads the entries by index: 3 to 7 are the printing
// flags, 8 to 12 the barcode values and 13 the company switch. Entry 0 is a constant 0.
PlgInfoFields plgInfoFields(const TicketPluginInfo& info)
{
    return {0,
            info.previewWidth,
            info.previewHeight,
            info.printsDate,
            info.printsTime,
            info.printsRoute,
            info.printsStopName,
            info.printsBarcode,
            info.barcodeCount,
            info.highestRoute,
            info.barcodeRouteMethod,
            info.firstStop,
            info.lastStop,
            info.companySwitching};
}

QStringList plgInfoLines(const PlgInfoFields& f)
{
    const auto verdict = [](bool yes) {
        return yes ? QStringLiteral("---> 可能") : QStringLiteral("---> 不可");
    };
    QStringList lines;
    lines << QStringLiteral("日付の印字 ") + verdict(f[3] == 1);
    lines << QStringLiteral("時刻の印字 ") + verdict(f[4] == 1);
    lines << QStringLiteral("系統番号の印字 ") + verdict(f[5] == 1);
    lines << QStringLiteral("停名の印字 ") + verdict(f[6] == 1);
    lines << QStringLiteral("バーコード印字 ") + verdict(f[7] == 1);
    // The barcode details are listed only for a plug-in that prints barcodes, so the number of
    // lines varies.
    if (f[7] == 1) {
        lines << QStringLiteral("バーコード本数 ---> ") + QString::number(f[8]);
        // The reader accepts only 1 and 2 as the method, so for a parsed file the other branch
        // stands for 2.
        lines << QStringLiteral("バーコード系統方式 ") + (f[10] == 1
                                                              ? QStringLiteral("---> 連番式")
                                                              : QStringLiteral("---> 系統番号＋往復フラグ"));
        lines << QStringLiteral("設定可能な系統範囲 ---> 1 ～ ") + QString::number(f[9]);
        lines << QStringLiteral("停留所認識範囲 ---> ") + QString::number(f[11]) + QStringLiteral(" ～ ") +
                     QString::number(f[12]);
    }
    lines << QStringLiteral("社名切り替え:") + verdict(f[13] > 0);
    return lines;
}

// Checks from coarse to fine: size, byte order mark, raw bytes, first line, single lines and
// finally the file as a whole. The first fault is returned at once.
TicketPluginRead parseTicketPlugin(const QByteArray& input)
{
    if (input.size() > kTicketPluginMaxBytes)
        return fail(0, QString(), QStringLiteral("larger than %1 bytes").arg(kTicketPluginMaxBytes));
    QByteArray bytes = input;
    // The mark is removed first, since it would otherwise become part of the first word and spoil
    // the comparison with the magic line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.isEmpty())
        return fail(0, QString(), QStringLiteral("an empty file"));
    if (auto e = checkBytes(bytes))
        return *e;

    // Splitting before decoding is sound because a line feed byte never occurs inside a UTF-8
    // character. A final line feed leaves an empty last part, which is skipped as a blank line.
    const QList<QByteArray> rawLines = bytes.split('\n');
    const QString magicLine =
        QString::fromLatin1(kTicketPluginMagic) + u' ' + QString::number(kTicketPluginVersion);
    Reader reader;
    for (qsizetype k = 0; k < rawLines.size(); ++k) {
        const int lineNo = int(k) + 1;
        QByteArray raw = rawLines[k];
        // checkBytes has made sure that each carriage return stands before a line feed, so one at
        // most is left here, at the end.
        if (raw.endsWith('\r'))
            raw.chop(1);
        // A new stateless decoder for each line reports a character cut off at the line's end as
        // an error there, instead of carrying it over to the next line.
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decode(raw);
        if (decode.hasError())
            return fail(lineNo, QString(), QStringLiteral("not valid UTF-8 text"));
        if (k == 0) {
            // The split is at single spaces, so a second space or one at the end gives more than
            // two parts and is refused.
            const QStringList words = text.split(u' ');
            if (words.size() != 2 || words[0] != QLatin1String(kTicketPluginMagic))
                return fail(
                    1, QString(),
                    QStringLiteral("not a ticket plug-in: the first line must be \"%1\"").arg(magicLine));
            // Compared as text, so a version written with a leading zero does not match. The magic
            // word was checked first, so this message is given for ticket plug-ins alone.
            if (words[1] != QString::number(kTicketPluginVersion))
                return fail(1, QStringLiteral("version"),
                            QStringLiteral("version \"%1\" is not supported (this program reads version %2)")
                                .arg(words[1])
                                .arg(kTicketPluginVersion));
            continue;
        }
        const QString trimmed = text.trimmed();
        // Only a # at the start of a line makes a comment; the one in paper #FFFFFF belongs to the
        // value.
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        if (auto e = reader.line(lineNo, text))
            return *e;
    }
    if (auto e = reader.finish())
        return *e;
    return reader.take();
}

TicketPluginRead readTicketPluginFile(const QString& path)
{
    if (path.isEmpty())
        return fail(0, QString(), QStringLiteral("no file given"));
    const QFileInfo fi(path);
    if (!fi.exists())
        return fail(0, QString(), QStringLiteral("no such file"));
    if (!fi.isFile())
        return fail(0, QString(), QStringLiteral("not a file"));
    // Refuses a large file before it is opened; the limit is tested again on the bytes actually
    // read.
    const qint64 size = fi.size();
    if (size > kTicketPluginMaxBytes)
        return fail(0, QString(), QStringLiteral("larger than %1 bytes").arg(kTicketPluginMaxBytes));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(0, QString(), QStringLiteral("cannot be read: %1").arg(f.errorString()));
    // At most one byte more than the limit, so a file that grew since its
    // size was taken is still refused without being read whole.
    const QByteArray bytes = f.read(kTicketPluginMaxBytes + 1);
    // A failed read can still return some bytes, and a file cut short might parse as a smaller but
    // valid plug-in, so the error state is checked before parsing.
    if (f.error() != QFileDevice::NoError)
        return fail(0, QString(), QStringLiteral("cannot be read: %1").arg(f.errorString()));
    return parseTicketPlugin(bytes);
}

} // namespace velodna
