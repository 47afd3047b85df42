#include "common/ui/WindowRoles.h"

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
    return new QAccessibleWidget(widget, widget->windowType() == Qt::Dialog ? QAccessible::Dialog
                                                                             : QAccessible::Window);
}

} // namespace

void installWindowRoles()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace velodna
