#include "tpanel.h"

#include <QAccessibleWidget>

namespace {

QAccessibleInterface *headingFor(const QString &, QObject *object)
{
    if (auto *panel = qobject_cast<TPanel *>(object))
        return new QAccessibleWidget(panel, QAccessible::Heading);
    return nullptr;
}

} // namespace

TPanel::TPanel(QWidget *parent)
    : QLabel(parent)
{
    static const bool announced = (QAccessible::installFactory(headingFor), true);
    Q_UNUSED(announced);
}
