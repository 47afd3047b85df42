#pragma once
// Persistence of a digit cell's properties: a small ordered store of named
// values, and the cell's property set with its names and defaults.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace velodna {

// Named values in the order written. A value equal to its default is not
// written; a name that is missing reads as the default the reader gives.
class PropertyBag {
  public:
    void WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue);
    QVariant ReadProperty(const QString& name, const QVariant& defaultValue) const;
    bool contains(const QString& name) const;
    QStringList names() const;
    // Stores unconditionally (a store filled from elsewhere, or a test fixture).
    void set(const QString& name, const QVariant& value);
    void clear() { entries_.clear(); }

  private:
    QList<QPair<QString, QVariant>> entries_;
};

// Numbers compare by value whatever their width (qint16 0, int 0 and 0.0 are
// all the default 0); a text never equals a number, so a saved "0" text is
// kept as text.
bool sameAsDefault(const QVariant& value, const QVariant& defaultValue);

struct DegitProperties {
    quint32 BaseForeColor = 0x00969696;
    quint32 DegitForeColor = 0x0072D2F8;
    qint16 FillZero = 0;
    qint16 ZeroMode = 0;
    qint16 Shift = 0;
    qint16 Keta = 4;
    qint16 DegitSize = 0;
    qint16 DegitStyle = 0;
    QVariant Value = QVariant::fromValue<qint16>(0);
    bool UserSet = true;
    quint32 BackColor = 0x00808080;
};

// "BaseForeColor" ... "BackColor", in the order they are saved.
const QStringList& degitPropertyNames();

void saveDegitProperties(const DegitProperties& p, PropertyBag& bag);
// Values are taken as they are, without any range rule; a stored number
// beyond its property's type saturates at the type's limit.
DegitProperties loadDegitProperties(const PropertyBag& bag);

} // namespace velodna
