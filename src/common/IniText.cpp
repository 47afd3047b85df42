#include "common/IniText.h"

namespace velodna {

QByteArray iniQuoted(const QString& value)
{
    QByteArray out("\"");
    bool afterHexEscape = false;
    for (const char32_t c : value.toStdU32String()) {
        const bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || (afterHexEscape && hexDigit)) {
            // \x reads as many hex digits as follow, so a digit after one is
            // escaped too.
            out += "\\x" + QByteArray::number(uint(c), 16);
            afterHexEscape = true;
            continue;
        } else {
            out += QString::fromUcs4(&c, 1).toUtf8();
        }
        afterHexEscape = false;
    }
    return out + '"';
}

} // namespace velodna
