/*
 * Holds one colour as a 24-bit blue-green-red value and paints it inside the frame of a push
 * button. setColour() signals real changes only, so writing the same colour back stays silent.
 */
#pragma once
// A button whose face is the colour it holds.
#include "common/Colour.h"

#include <QColor>
#include <QPushButton>

namespace velodna {

class ColourButton : public QPushButton {
    Q_OBJECT
  public:
    explicit ColourButton(QWidget* parent = nullptr);

    quint32 colour() const { return colour_; }
    void setColour(quint32 bgr);

    QSize sizeHint() const override { return {44, 22}; }
    QSize minimumSizeHint() const override { return {28, 18}; }

  signals:
    void colourChanged(quint32 bgr);

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    quint32 colour_ = 0;
};

} // namespace velodna
