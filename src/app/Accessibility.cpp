#include "app/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace velodna {

namespace {

// Asked once per class on the way up from the object's own class; answering
// only for the object's own class leaves every other widget to the toolkit.
QAccessibleInterface* windowFactory(const QString& key, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow())
        return nullptr;
    const QMetaObject* meta = widget->metaObject();
    if (meta->superClass() != &QWidget::staticMetaObject || key != QLatin1String(meta->className()))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void installAccessibility()
{
    QAccessible::installFactory(windowFactory);
}

} // namespace velodna
