#include "stopname/ui/ChimeiCtl_B.h"

namespace velodna {

ChimeiCtl_B::ChimeiCtl_B(QWidget* parent) : QWidget(parent), label_(new QLabel(this))
{
    resize(35, 192);
    label_->setGeometry(0, 0, 35, 192);
    label_->setWordWrap(true);
    label_->setStyleSheet("color: #ffc080; background: #404040;");
}

void ChimeiCtl_B::SetChimei(const QString& strText)
{
    text_ = strText;
    QString vertical;
    for (QChar c : strText)
        vertical += c + QLatin1Char('\n');
    label_->setText(vertical);
    setAccessibleName(strText);
}

} // namespace velodna
