#pragma once
// The strip shown by the control's own painting: a scroll step scrolls what
// is on the screen already and paints only the band the strip uncovers.
#include "stopname/ui/StripPresenter.h"

namespace velodna {

class PaintedStrip : public StripPresenter {
  public:
    explicit PaintedStrip(Source source) : source_(std::move(source)) {}

    void moved(int dy) override;

  protected:
    const Source& source() const { return source_; }

  private:
    Source source_;
};

} // namespace velodna
