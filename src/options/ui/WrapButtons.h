#pragma once
// Buttons whose captions break over several lines. The dialog is fixed in
// size, and several of its captions are longer than the room beside them.
#include <QPushButton>
#include <QRadioButton>

namespace velodna {

// A push-style option button: the page and sub-page selectors.
class PageButton : public QPushButton {
    Q_OBJECT
  public:
    explicit PageButton(const QString& text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QRect textRect(const QRect& r) const;
};

class WrapRadioButton : public QRadioButton {
    Q_OBJECT
  public:
    explicit WrapRadioButton(const QString& text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    // The whole caption is clickable, not only its first line.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

  private:
    int textIndent() const;
};

} // namespace velodna
