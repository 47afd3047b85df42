/*
 * Saves and restores a digit cell's properties through an ordered list of name and value pairs.
 * Saving hands each property to the bag along with the default from a freshly built
 * DegitProperties, and the bag keeps only what differs. Loading asks for the same names with the
 * same defaults, so a skipped entry comes back as its default. The literal names must therefore
 * match in both directions.
 */
#include "panel/DegitProperties.h"

#include <limits>

#include "panel/DegitText.h"

namespace velodna {

void PropertyBag::WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue)
{
    // The old entry goes first, so a property set back to its default leaves no stale value
    // behind. A rewritten value that still differs moves to the end of the order, whereas set()
    // replaces it in place.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == name) {
            entries_.erase(it);
            break;
        }
    }
    if (!sameAsDefault(value, defaultValue))
        entries_.append({name, value});
}

QVariant PropertyBag::ReadProperty(const QString& name, const QVariant& defaultValue) const
{
    for (const auto& e : entries_)
        if (e.first == name)
            return e.second;
    return defaultValue;
}

bool PropertyBag::contains(const QString& name) const
{
    for (const auto& e : entries_)
        if (e.first == name)
            return true;
    return false;
}

QStringList PropertyBag::names() const
{
    QStringList out;
    for (const auto& e : entries_)
        out << e.first;
    return out;
}

void PropertyBag::set(const QString& name, const QVariant& value)
{
    for (auto& e : entries_) {
        if (e.first == name) {
            e.second = value;
            return;
        }
    }
    entries_.append({name, value});
}

bool sameAsDefault(const QVariant& value, const QVariant& defaultValue)
{
    // Bools count as numbers here, so true matches a default of 1.
    const bool valueNumber = isNumberValue(value) || value.typeId() == QMetaType::Bool;
    const bool defaultNumber = isNumberValue(defaultValue) || defaultValue.typeId() == QMetaType::Bool;
    if (valueNumber != defaultNumber)
        return false;
    if (valueNumber)
        return value.toDouble() == defaultValue.toDouble();
    return value.typeId() == defaultValue.typeId() && value == defaultValue;
}

const QStringList& degitPropertyNames()
{
    // This list is separate from the calls in saveDegitProperties, so a new property has to be
    // added to both, at the same place.
    static const QStringList names = {"BaseForeColor", "DegitForeColor", "FillZero",  "ZeroMode",
                                      "Shift",         "Keta",           "DegitSize", "DegitStyle",
                                      "Value",         "UserSet",        "BackColor"};
    return names;
}

namespace {

// Text that does not parse as a number, and NaN, give the fallback. For qint16, 70000 becomes
// 32767 and 3.9 is cut to 3; for quint32, -5 becomes 0.
template <typename T> T saturated(const QVariant& v, T fallback)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || d != d)
        return fallback;
    // Both limits are tested before the cast, because converting an out-of-range double to an
    // integer is undefined in C++.
    if (d <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (d >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(d);
}

} // namespace

void saveDegitProperties(const DegitProperties& p, PropertyBag& bag)
{
    const DegitProperties d;
    bag.WriteProperty("BaseForeColor", p.BaseForeColor, d.BaseForeColor);
    bag.WriteProperty("DegitForeColor", p.DegitForeColor, d.DegitForeColor);
    bag.WriteProperty("FillZero", p.FillZero, d.FillZero);
    bag.WriteProperty("ZeroMode", p.ZeroMode, d.ZeroMode);
    bag.WriteProperty("Shift", p.Shift, d.Shift);
    bag.WriteProperty("Keta", p.Keta, d.Keta);
    bag.WriteProperty("DegitSize", p.DegitSize, d.DegitSize);
    bag.WriteProperty("DegitStyle", p.DegitStyle, d.DegitStyle);
    bag.WriteProperty("Value", p.Value, d.Value);
    bag.WriteProperty("UserSet", p.UserSet, d.UserSet);
    bag.WriteProperty("BackColor", p.BackColor, d.BackColor);
}

DegitProperties loadDegitProperties(const PropertyBag& bag)
{
    DegitProperties p;
    const DegitProperties d;
    auto colour = [&](const char* name, quint32 def) {
        return saturated<quint32>(bag.ReadProperty(name, def), def);
    };
    auto int16 = [&](const char* name, qint16 def) {
        return saturated<qint16>(bag.ReadProperty(name, def), def);
    };
    p.BaseForeColor = colour("BaseForeColor", d.BaseForeColor);
    p.DegitForeColor = colour("DegitForeColor", d.DegitForeColor);
    p.FillZero = int16("FillZero", d.FillZero);
    p.ZeroMode = int16("ZeroMode", d.ZeroMode);
    p.Shift = int16("Shift", d.Shift);
    p.Keta = int16("Keta", d.Keta);
    p.DegitSize = int16("DegitSize", d.DegitSize);
    p.DegitStyle = int16("DegitStyle", d.DegitStyle);
    // Value bypasses the numeric helpers so that a stored text stays a text.
    p.Value = bag.ReadProperty("Value", d.Value);
    p.UserSet = bag.ReadProperty("UserSet", d.UserSet).toBool();
    p.BackColor = colour("BackColor", d.BackColor);
    return p;
}

} // namespace velodna
