/*
 * Converts between Qt strings and CP932 bytes through ICU. The lenient pair shares one converter
 * per thread and substitutes what has no counterpart. The strict pair opens a converter for each
 * call, because it installs callbacks that stop at the first such character and would stay on the
 * shared one. If no converter can be opened, the lenient pair falls back to Latin-1 and the strict
 * pair reports failure.
 */
#include "reslib/Cp932.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>
#include <vector>

namespace velodna {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr openConverter()
{
    UErrorCode err = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open("windows-31j", &err));
    if (U_FAILURE(err))
        return nullptr;
    return c;
}

// Opening a converter by name costs more than converting a stop name, so each
// thread keeps one of each flavour and resets it before use.
UConverter* lenientConverter()
{
    thread_local ConverterPtr c = [] {
        ConverterPtr conv = openConverter();
        if (conv) {
            UErrorCode err = U_ZERO_ERROR;
            // This setting belongs to the converter and survives ucnv_reset, so it is made once
            // per thread.
            ucnv_setSubstChars(conv.get(), "\x81\x48", 2, &err);
        }
        return conv;
    }();
    // Drops any state left by an earlier conversion, such as half a character.
    if (c)
        ucnv_reset(c.get());
    return c.get();
}

} // namespace

QByteArray toCp932(const QString& text)
{
    if (text.isEmpty())
        return {};
    UConverter* conv = lenientConverter();
    if (!conv)
        return text.toLatin1();
    UErrorCode err = U_ZERO_ERROR;
    // At most two bytes per UTF-16 unit in CP932.
    std::vector<char> out(static_cast<size_t>(text.size()) * 2 + 8);
    const int32_t n = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()),
                                      reinterpret_cast<const UChar*>(text.utf16()),
                                      static_cast<int32_t>(text.size()), &err);
    if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING)
        return {};
    // The returned count gives the length, so the output needs no terminating NUL.
    return QByteArray(out.data(), n);
}

QString fromCp932(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    UConverter* conv = lenientConverter();
    if (!conv)
        return QString::fromLatin1(bytes);
    UErrorCode err = U_ZERO_ERROR;
    // A CP932 byte yields at most one UTF-16 unit and a double-byte character yields one for two
    // bytes, so this is enough room.
    std::vector<UChar> out(static_cast<size_t>(bytes.size()) + 8);
    const int32_t n = ucnv_toUChars(conv, out.data(), static_cast<int32_t>(out.size()), bytes.constData(),
                                    static_cast<int32_t>(bytes.size()), &err);
    if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING)
        return {};
    QString s(reinterpret_cast<const QChar*>(out.data()), n);
    // ICU substitutes U+001A for bytes it cannot map; show them as U+FFFD.
    s.replace(QChar(0x1A), QChar(0xFFFD));
    // A genuine 0x1A byte is a control character either way.
    return s;
}

std::optional<QString> fromCp932Strict(const QByteArray& bytes)
{
    // Empty input is valid and gives an empty text, which callers can tell from the nullopt of a
    // refusal.
    if (bytes.isEmpty())
        return QString();
    ConverterPtr conv = openConverter();
    if (!conv)
        return std::nullopt;
    UErrorCode err = U_ZERO_ERROR;
    // Without this callback ICU would substitute bad bytes and report success.
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err))
        return std::nullopt;
    std::vector<UChar> out(static_cast<size_t>(bytes.size()) + 8);
    const int32_t n = ucnv_toUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()), bytes.constData(),
                                    static_cast<int32_t>(bytes.size()), &err);
    if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING)
        return std::nullopt;
    return QString(reinterpret_cast<const QChar*>(out.data()), n);
}

bool canEncodeCp932(const QString& text)
{
    if (text.isEmpty())
        return true;
    ConverterPtr conv = openConverter();
    // The answer is also false when the converter is unavailable, so false does not prove that a
    // character is at fault.
    if (!conv)
        return false;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err))
        return false;
    // The bytes are thrown away, but the buffer must hold them all, since an overflow would count
    // as a failure below.
    std::vector<char> out(static_cast<size_t>(text.size()) * 2 + 8);
    ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()),
                    reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()), &err);
    return !U_FAILURE(err) || err == U_STRING_NOT_TERMINATED_WARNING;
}

} // namespace velodna
