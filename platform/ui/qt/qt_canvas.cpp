/*
 * Converts the model's colours, fonts and rectangles to Qt types and draws fills and clipped text
 * with them through a borrowed QPainter. Both drawing calls treat a bsClear brush as nothing to
 * fill. TextRect saves and restores the painter, so its clip, font and pen do not leak into the
 * next call.
 */
#include "platform/ui/qt/qt_canvas.h"

#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QString>

namespace platform::qt {

// Red sits in the low byte: 0x00112233 gives red 0x33, green 0x22, blue 0x11.
QColor ToQColor(TColor color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

QFont ToQFont(const TFont& font) {
  QFont f(QString::fromStdString(font.Name));
  f.setStyleHint(QFont::SansSerif);
  if (!QFontInfo(f).exactMatch()) f.setFamily(QFont().defaultFamily());
  // setPointSize needs a positive value, so sizes of zero or below become 8.
  f.setPointSize(font.Size > 0 ? font.Size : 8);
  f.setBold(font.Style.Bold);
  f.setItalic(font.Style.Italic);
  f.setUnderline(font.Style.Underline);
  return f;
}

namespace {
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
}  // namespace

void QPainterCanvas::FillRect(const TRect& rect, const TBrush& brush) {
  if (brush.Style == TBrushStyle::bsClear) return;
  painter_.fillRect(ToQRect(rect), ToQColor(brush.Color));
}

void QPainterCanvas::TextRect(const TRect& rect, int x, int y, std::string_view text,
                              const TFont& font, const TBrush& brush) {
  const QRect clip = ToQRect(rect);
  painter_.save();
  painter_.setClipRect(clip);
  if (brush.Style != TBrushStyle::bsClear) painter_.fillRect(clip, ToQColor(brush.Color));
  const QFont f = ToQFont(font);
  painter_.setFont(f);
  painter_.setPen(ToQColor(font.Color));
  const QFontMetrics metrics(f);
  // drawText takes y as the baseline, so the ascent is added to the top edge.
  painter_.drawText(x, y + metrics.ascent(),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  painter_.restore();
}

}  // namespace platform::qt
