// Colours, rectangles, fonts, brushes and the canvas a control draws on. The canvas
// does not paint by itself: it hands each call, with the brush and font in force, to a
// CanvasSink that the back end supplies (the headless one records the calls).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// 0x00BBGGRR.
using TColor = uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clWindow = 0xFFFFFF;
inline constexpr TColor clWindowText = 0x000000;
inline constexpr TColor clBtnFace = 0xF0F0F0;
inline constexpr TColor clInfoBk = 0xE1FFFF;  // information-tip yellow
inline constexpr TColor clHighlight = 0xD77800;
inline constexpr TColor clHighlightText = 0xFFFFFF;
inline constexpr TColor clGrayText = 0x6D6D6D;

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TFontStyles {
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  friend bool operator==(const TFontStyles&, const TFontStyles&) = default;
};

struct TFont {
  std::string Name = "MS Sans Serif";
  int Size = 8;
  TColor Color = clWindowText;
  TFontStyles Style;
  friend bool operator==(const TFont&, const TFont&) = default;
};

enum class TBrushStyle { bsSolid, bsClear };

struct TBrush {
  TColor Color = clWindow;
  TBrushStyle Style = TBrushStyle::bsSolid;
  friend bool operator==(const TBrush&, const TBrush&) = default;
};

// Receives the drawing calls of a canvas. Implemented by each back end.
class CanvasSink {
 public:
  virtual ~CanvasSink() = default;
  virtual void FillRect(const TRect& rect, const TBrush& brush) = 0;
  // Text at (x, y), clipped to `rect`, on an opaque background of the brush colour.
  virtual void TextRect(const TRect& rect, int x, int y, std::string_view text, const TFont& font,
                        const TBrush& brush) = 0;
};

class TCanvas {
 public:
  // `sink` may be null (nothing is drawn); it must outlive the canvas or be replaced.
  explicit TCanvas(CanvasSink* sink = nullptr) : sink_(sink) {}

  TBrush& Brush() { return brush_; }
  TFont& Font() { return font_; }
  const TBrush& Brush() const { return brush_; }
  const TFont& Font() const { return font_; }

  void SetSink(CanvasSink* sink) { sink_ = sink; }

  // Fills the rectangle with the current brush.
  void FillRect(const TRect& rect);
  // Draws `text` with the current font from (x, y), clipped to `rect`, the background
  // in the current brush colour.
  void TextRect(const TRect& rect, int x, int y, std::string_view text);

 private:
  CanvasSink* sink_;
  TBrush brush_;
  TFont font_;
};

}  // namespace platform
