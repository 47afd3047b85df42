#pragma once
// Vertical dot-matrix stop-name strip. (Interface fixed; the full
// implementation follows.)
#include <QLabel>

namespace velodna {

class ChimeiCtl_B : public QWidget {
    Q_OBJECT
public:
    explicit ChimeiCtl_B(QWidget* parent = nullptr);

    void SetChimei(const QString& strText);
    QString currentText() const { return text_; }

    quint32 BackColor() const { return back_; }
    void setBackColor(quint32 New_BackColor) { back_ = New_BackColor; }
    quint32 ForeColor() const { return fore_; }
    void setForeColor(quint32 New_ForeColor) { fore_ = New_ForeColor; }
    qint16 Speed() const { return speed_; }
    void setSpeed(qint16 New_Speed) { speed_ = New_Speed; }
    qint32 ScrollStartWait() const { return wait_; }
    void setScrollStartWait(qint32 New_ScrollStartWait) { wait_ = New_ScrollStartWait; }
    qint16 Mode() const { return mode_; }
    void setMode(qint16 New_Mode) { mode_ = New_Mode; }
    qint16 Appearance() const { return appearance_; }
    void setAppearance(qint16 New_Appearance) { appearance_ = New_Appearance; }
    qint16 FontMode() const { return fontMode_; }
    void setFontMode(qint16 New_FontMode) { fontMode_ = New_FontMode; }
    bool FontBold() const { return bold_; }
    void setFontBold(bool New_FontBold) { bold_ = New_FontBold; }

private:
    QLabel* label_;
    QString text_;
    quint32 back_ = 0x404040, fore_ = 0x80C0FF;
    qint16 speed_ = 5, mode_ = 2, appearance_ = 1, fontMode_ = 0;
    qint32 wait_ = 1500;
    bool bold_ = false;
};

} // namespace velodna
