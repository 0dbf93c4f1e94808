// QPainterCanvas: the sink a control's canvas draws into while the Qt back end paints
// it, so the model's drawing (and the screen's draw handlers) paint real pixels.
#pragma once

#include <string_view>

#include "platform/ui/graphics.h"

class QColor;
class QFont;
class QPainter;

namespace platform::qt {

// 0x00BBGGRR as a Qt colour.
QColor ToQColor(TColor color);
// The model's font as a Qt font. Windows-era family names the machine lacks fall back
// to the system's sans-serif family at the same size and style.
QFont ToQFont(const TFont& font);

class QPainterCanvas : public CanvasSink {
 public:
  // `painter` must outlive the sink.
  explicit QPainterCanvas(QPainter& painter) : painter_(painter) {}

  void FillRect(const TRect& rect, const TBrush& brush) override;
  // Fills `rect` with the brush (an opaque background) and draws `text` from (x, y)
  // (its top-left corner), clipped to `rect`.
  void TextRect(const TRect& rect, int x, int y, std::string_view text, const TFont& font,
                const TBrush& brush) override;

 private:
  QPainter& painter_;
};

}  // namespace platform::qt
