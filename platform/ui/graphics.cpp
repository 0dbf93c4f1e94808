/*
 * Passes each drawing call to the sink with the current brush and font; without a sink it is
 * dropped.
 */
#include "platform/ui/graphics.h"

namespace platform {

void TCanvas::FillRect(const TRect& rect) {
  if (sink_) sink_->FillRect(rect, brush_);
}

void TCanvas::TextRect(const TRect& rect, int x, int y, std::string_view text) {
  if (sink_) sink_->TextRect(rect, x, y, text, font_, brush_);
}

}  // namespace platform
