/*
 * Converts a settings image to and from the bytes of the settings file. One function lists
 * pointers to the fields in file order, and encoder, decoder and name lookup walk that list, so
 * position k is the same field in all of them. Numbers are little-endian, and a text is a 16-bit
 * byte count followed by CP932 bytes. Decoding checks only that the data suffices; the ranges of
 * options are tested in restoreOptions(), and optionFieldsFrom() is its counterpart towards the
 * file.
 */
#include "options/SettingsImage.h"

#include "common/FailureCode.h"
#include "options/SettingDescriptors.h"
#include "reslib/Cp932.h"

#include <QtEndian>

namespace velodna {

namespace {

QString indexed(const char* name, int i)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

// The one list of the layout: encoder, decoder and the tool all walk it, so
// they cannot disagree about order or width. The options' part of it is the
// settings list.
// Names cost more to format than the values cost to convert, so the encoder
// and decoder walk the list without them.
std::vector<SettingsFieldRef> buildFields(SettingsImage& img, bool withNames = true)
{
    OptionFields& o = img.options;
    ConsoleFields& c = img.console;
    std::vector<SettingsFieldRef> f;
    // Room for 61 options and the 27 other fields outside the cells, 88 in all, plus three for
    // each cell.
    f.reserve(90 + 3 * kFareCellCount);
    int n = 0;
    // n is raised before use, so numbers start at 1 and agree with the slot column for the
    // options; frmCtl.PanelChoice follows as 62.
    auto add = [&](const QString& name, auto* value) { f.push_back({++n, name, value}); };
    auto addIdx = [&](const char* name, int i, auto* value) {
        add(withNames ? indexed(name, i) : QString(), value);
    };

    // Blocks 1 to 6: the options, as the settings list orders them.
    for (const SettingDescriptor& d : settingDescriptors())
        std::visit([&](auto* value) { add(withNames ? d.name() : QString(), value); }, d.inStored(o));
    // Block 7.
    add(QStringLiteral("frmCtl.PanelChoice"), &c.PanelChoice);
    add(QStringLiteral("frmCtl.HScroll1(0)"), &c.HScroll1[0]);
    add(QStringLiteral("frmCtl.HScroll1(1)"), &c.HScroll1[1]);
    add(QStringLiteral("frmCtl.Check2"), &c.Check2);
    add(QStringLiteral("frmCtl.Check4"), &c.Check4);
    add(QStringLiteral("frmCtl.Left"), &c.Left);
    add(QStringLiteral("frmCtl.Top"), &c.Top);
    // Block 8.
    add(QStringLiteral("Form1.Left"), &img.panel.Left);
    add(QStringLiteral("Form1.Top"), &img.panel.Top);
    // Block 9 and 10.
    for (int i = 0; i < 17; ++i)
        addIdx("CustomColors", i, &img.customColors[i]);
    add(QStringLiteral("CellCount"), &img.cellCount);
    // Block 11.
    for (int i = 0; i < kFareCellCount; ++i) {
        CellSetting& cell = img.cells[i];
        const QString cellName = withNames ? indexed("Degit", i + 1) : QString();
        add(withNames ? cellName + QStringLiteral(".Shift") : QString(), &cell.Shift);
        add(withNames ? cellName + QStringLiteral(".ZeroMode") : QString(), &cell.ZeroMode);
        add(withNames ? cellName + QStringLiteral(".FillZero") : QString(), &cell.FillZero);
    }
    return f;
}

// Keeps whole characters: a lead byte cut from its trail would turn the
// next read of this text into a different character.
QByteArray storedBytes(const QString& text)
{
    QByteArray bytes = toCp932(text);
    if (bytes.size() <= kSettingsMaxStringBytes)
        return bytes;
    // Longest prefix that fits, never splitting a surrogate pair.
    qsizetype lo = 0, hi = text.size();
    // Binary search over UTF-16 lengths: left(lo) is known to fit, and no length above hi can be
    // the answer.
    while (lo < hi) {
        // Rounds up, so that with lo = 4 and hi = 5 the test is on 5; rounding down would test 4
        // again without end.
        qsizetype mid = (lo + hi + 1) / 2;
        if (mid < text.size() && text.at(mid).isLowSurrogate())
            mid = mid < hi ? mid + 1 : mid - 1;
        // If a cut at 5 would split a pair, mid has moved back to 4, which equals lo: nothing
        // longer is left to try, and going on would repeat the same step.
        if (mid <= lo)
            break;
        if (toCp932(text.left(mid)).size() <= kSettingsMaxStringBytes)
            lo = mid;
        else
            hi = mid - 1;
    }
    return toCp932(text.left(lo));
}

// Reads forward through the bytes. After the first failure ok_ stays false and further reads give
// zero or an empty text. The bytes are held by reference and must outlive the reader.
class Reader {
  public:
    explicit Reader(const QByteArray& b) : data_(b) {}
    bool ok() const { return ok_; }
    template <class T> T number()
    {
        if (!ok_ || data_.size() - pos_ < qsizetype(sizeof(T))) {
            ok_ = false;
            return T{};
        }
        const T v = qFromLittleEndian<T>(data_.constData() + pos_);
        pos_ += sizeof(T);
        return v;
    }
    QString text()
    {
        const quint16 count = number<quint16>();
        // count is a number of bytes, not of characters.
        if (!ok_ || data_.size() - pos_ < count) {
            ok_ = false;
            return {};
        }
        const QString t = fromCp932(data_.mid(pos_, count));
        pos_ += count;
        return t;
    }

  private:
    const QByteArray& data_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

template <class T> void put(QByteArray& out, T v)
{
    char b[sizeof(T)];
    qToLittleEndian<T>(v, b);
    out.append(b, sizeof(T));
}

} // namespace

std::vector<SettingsFieldRef> settingsFields(SettingsImage& image)
{
    // The result points into image and is valid only while image stays where it is.
    return buildFields(image);
}

QByteArray encodeSettings(const SettingsImage& image)
{
    // The field list needs a mutable image, so a copy stands in for the const one.
    SettingsImage copy = image;
    QByteArray out;
    out.reserve(kSettingsFixedBytes + 256);
    for (const SettingsFieldRef& f : buildFields(copy, false)) {
        std::visit(
            [&out](auto* p) {
                using T = std::remove_pointer_t<decltype(p)>;
                if constexpr (std::is_same_v<T, QString>) {
                    // An overlong text is shortened silently; firstOverlongString() tells a caller
                    // beforehand. The quint16 cast is exact as long as kSettingsMaxStringBytes
                    // does not exceed 65535. "abc" is written as 03 00 61 62 63.
                    const QByteArray bytes = storedBytes(*p);
                    put<quint16>(out, static_cast<quint16>(bytes.size()));
                    out.append(bytes);
                } else {
                    put<T>(out, *p);
                }
            },
            f.value);
    }
    return out;
}

std::variant<SettingsImage, SettingsFailure> decodeSettings(const QByteArray& bytes)
{
    SettingsImage image;
    Reader r(bytes);
    const std::vector<SettingsFieldRef> fields = buildFields(image, false);
    for (size_t k = 0; k < fields.size(); ++k) {
        std::visit(
            [&r](auto* p) {
                using T = std::remove_pointer_t<decltype(p)>;
                if constexpr (std::is_same_v<T, QString>)
                    *p = r.text();
                else
                    *p = r.number<T>();
            },
            fields[k].value);
        // Tested after each field, so k is the one that ran out. The names are built only now,
        // from a second image with the same order.
        if (!r.ok()) {
            SettingsImage named;
            const QString field = buildFields(named)[k].name;
            return SettingsFailure{kInputPastEndOfFile,
                                   QStringLiteral("ファイルにこれ以上データがありません。(%1)").arg(field),
                                   field};
        }
    }
    return image;
}

QString firstOverlongString(const SettingsImage& image)
{
    SettingsImage copy = image;
    const std::vector<SettingsFieldRef> fields = buildFields(copy, false);
    for (size_t k = 0; k < fields.size(); ++k) {
        // Measures the encoded bytes, as a character can take two bytes in CP932.
        if (auto* const* s = std::get_if<QString*>(&fields[k].value);
            s && toCp932(**s).size() > kSettingsMaxStringBytes)
            return settingsFields(copy)[k].name;
    }
    return {};
}

OptionFields optionFieldsFrom(const OptionSet& o)
{
    OptionSet& from = const_cast<OptionSet&>(o); // only read
    OptionFields f;
    for (const SettingDescriptor& d : settingDescriptors()) {
        const OptionRef value = d.inOptions(from);
        const StoredRef into = d.inStored(f);
        // Copies without a range check, unlike restoreOptions(). A selected button becomes -1, the
        // stored form.
        switch (d.rule) {
        case SettingRule::Check:
        case SettingRule::List:
            *std::get<qint16*>(into) = *std::get<qint16*>(value);
            break;
        case SettingRule::Group:
            *std::get<qint16*>(into) = optionValue(*std::get<bool*>(value));
            break;
        case SettingRule::Text:
            *std::get<QString*>(into) = *std::get<QString*>(value);
            break;
        case SettingRule::Colour:
            *std::get<quint32*>(into) = *std::get<Colour*>(value);
            break;
        }
    }
    return f;
}

} // namespace velodna
