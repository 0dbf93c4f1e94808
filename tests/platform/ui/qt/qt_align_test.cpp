// The layout by Align: which room each control takes, in which order.
#include "platform/ui/qt/qt_align.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/ui/panel.h"

namespace platform::qt {
namespace {

// For an aligned control only part of the bounds matters: the position along its side sorts it and
// one size gives its thickness. The 5s in the cases are sizes that the layout replaces.
struct Design {
  const char* name;
  TAlign align;
  QRect bounds;
  bool visible = true;
};

struct Placed {
  std::string name;
  QRect at;
  // Lets whole lists be compared, so the order of placing counts as well as the rectangles.
  bool operator==(const Placed&) const = default;
};

// Used by the test library to print both lists when a case fails.
std::ostream& operator<<(std::ostream& os, const Placed& p) {
  return os << p.name << " (" << p.at.x() << "," << p.at.y() << " " << p.at.width() << "x"
            << p.at.height() << ")";
}

// Lays the designed controls out in a 300x200 area at (10, 20) and tells where each went.
std::vector<Placed> Lay(const std::vector<Design>& design) {
  // Owns the panels and frees them on return. The result holds copies of names and rectangles, so
  // it stays valid.
  TComponent owner(nullptr);
  std::vector<TControl*> controls;
  for (const Design& d : design) {
    auto* c = new TPanel(&owner);
    c->SetName(d.name);
    c->SetAlign(d.align);
    c->SetBounds(d.bounds.x(), d.bounds.y(), d.bounds.width(), d.bounds.height());
    c->SetVisible(d.visible);
    controls.push_back(c);
  }
  std::vector<Placed> out;
  // The callback runs once for each control placed, in order of placing. A control that is left
  // out never gets here.
  AlignControls(controls, QRect(10, 20, 300, 200), [&](TControl& c, const QRect& g) {
    out.push_back({c.Name(), g});
  });
  return out;
}

// The rectangles follow from the area, x 10 to 310 and y 20 to 220. With a top of 30 and a bottom
// of 20, the sides start at y 50 and are 200 - 30 - 20 = 150 high, and a right one 50 wide starts
// at 310 - 50 = 260. With a top of 30 and a left of 60, the client gets x 70, y 50, width 240 and
// height 170.
TEST(AlignControls, EachSideTakesItsRoomInOrderAndTheClientTheRest) {
  const struct {
    const char* what;
    std::vector<Design> design;
    std::vector<Placed> expected;
  } cases[] = {
      {"top ones stack in Top order, whatever the order of the list",
       {{"b", TAlign::alTop, {0, 50, 5, 30}}, {"a", TAlign::alTop, {0, 0, 5, 40}}},
       {{"a", {10, 20, 300, 40}}, {"b", {10, 60, 300, 30}}}},
      {"bottom ones stack upwards, the lowest first",
       {{"a", TAlign::alBottom, {0, 0, 5, 40}}, {"b", TAlign::alBottom, {0, 90, 5, 30}}},
       {{"b", {10, 190, 300, 30}}, {"a", {10, 150, 300, 40}}}},
      {"left and right ones take the height left by top and bottom",
       {{"r", TAlign::alRight, {0, 0, 50, 5}},
        {"l", TAlign::alLeft, {0, 0, 60, 5}},
        {"t", TAlign::alTop, {0, 0, 5, 30}},
        {"o", TAlign::alBottom, {0, 0, 5, 20}}},
       {{"t", {10, 20, 300, 30}},
        {"o", {10, 200, 300, 20}},
        {"l", {10, 50, 60, 150}},
        {"r", {260, 50, 50, 150}}}},
      {"right ones go leftwards, the rightmost first",
       {{"a", TAlign::alRight, {0, 0, 50, 5}}, {"b", TAlign::alRight, {100, 0, 40, 5}}},
       {{"b", {270, 20, 40, 200}}, {"a", {220, 20, 50, 200}}}},
      {"the client takes what is left",
       {{"c", TAlign::alClient, {0, 0, 5, 5}},
        {"t", TAlign::alTop, {0, 0, 5, 30}},
        {"l", TAlign::alLeft, {0, 0, 60, 5}}},
       {{"t", {10, 20, 300, 30}}, {"l", {10, 50, 60, 170}}, {"c", {70, 50, 240, 170}}}},
      {"a hidden aligned control takes no room and is not placed",
       {{"h", TAlign::alTop, {0, 0, 5, 30}, false}, {"c", TAlign::alClient, {0, 0, 5, 5}}},
       {{"c", {10, 20, 300, 200}}}},
      {"unaligned ones keep their bounds, hidden or not, after the aligned ones",
       {{"n", TAlign::alNone, {8, 9, 40, 21}, false}, {"t", TAlign::alTop, {0, 0, 5, 30}}},
       {{"t", {10, 20, 300, 30}}, {"n", {8, 9, 40, 21}}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Lay(c.design), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace platform::qt
