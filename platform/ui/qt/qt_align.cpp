/*
 * Divides a container's rectangle among its controls. Sorted groups them by alignment and puts
 * each group in placing order; AlignControls then cuts a strip off the remaining rectangle for
 * each visible aligned control, so earlier groups take the corners. The caller's callback does the
 * actual moving.
 */
#include "platform/ui/qt/qt_align.h"

#include <algorithm>

#include "platform/ui/control.h"

namespace platform::qt {
namespace {

struct ByAlign {
  std::vector<TControl*> top, bottom, left, right, client, none;
};

ByAlign Sorted(const std::vector<TControl*>& controls) {
  ByAlign a;
  for (TControl* c : controls) {
    switch (c->Align()) {
      case TAlign::alTop:
        a.top.push_back(c);
        break;
      case TAlign::alBottom:
        a.bottom.push_back(c);
        break;
      case TAlign::alLeft:
        a.left.push_back(c);
        break;
      case TAlign::alRight:
        a.right.push_back(c);
        break;
      case TAlign::alClient:
        a.client.push_back(c);
        break;
      case TAlign::alNone:
        a.none.push_back(c);
        break;
    }
  }
  auto by = [](auto key) {
    return [key](const TControl* x, const TControl* y) { return key(x) < key(y); };
  };
  // Stable sorting keeps controls with equal positions in the container's own order. Bottom and
  // right use the negated position, so the control nearest that edge is placed first.
  std::stable_sort(a.top.begin(), a.top.end(), by([](const TControl* c) { return c->Top(); }));
  std::stable_sort(a.bottom.begin(), a.bottom.end(),
                   by([](const TControl* c) { return -c->Top(); }));
  std::stable_sort(a.left.begin(), a.left.end(), by([](const TControl* c) { return c->Left(); }));
  std::stable_sort(a.right.begin(), a.right.end(),
                   by([](const TControl* c) { return -c->Left(); }));
  return a;
}

}  // namespace

void AlignControls(const std::vector<TControl*>& controls, QRect r,
                   const std::function<void(TControl&, const QRect&)>& place) {
  const ByAlign a = Sorted(controls);
  for (TControl* c : a.top) {
    if (!c->Visible()) continue;
    place(*c, QRect(r.left(), r.top(), r.width(), c->Height()));
    r.setTop(r.top() + c->Height());
  }
  for (TControl* c : a.bottom) {
    if (!c->Visible()) continue;
    // QRect's bottom() is top + height - 1, hence the + 1: in a rectangle 50 high from 0, a
    // control 20 high goes to 49 - 20 + 1 = 30, and the new bottom 29 leaves 30 rows.
    place(*c, QRect(r.left(), r.bottom() - c->Height() + 1, r.width(), c->Height()));
    r.setBottom(r.bottom() - c->Height());
  }
  for (TControl* c : a.left) {
    if (!c->Visible()) continue;
    place(*c, QRect(r.left(), r.top(), c->Width(), r.height()));
    r.setLeft(r.left() + c->Width());
  }
  for (TControl* c : a.right) {
    if (!c->Visible()) continue;
    place(*c, QRect(r.right() - c->Width() + 1, r.top(), c->Width(), r.height()));
    r.setRight(r.right() - c->Width());
  }
  // The rectangle is not reduced here, so several client controls get the same place.
  for (TControl* c : a.client) {
    if (c->Visible()) place(*c, r);
  }
  // Unaligned controls sit where the design puts them, from the container's corner
  // (a panel's bevel is drawn inside that area).
  for (TControl* c : a.none) place(*c, QRect(c->Left(), c->Top(), c->Width(), c->Height()));
}

}  // namespace platform::qt
