// Where a container's controls go by their Align, as the windowing model means it.
#pragma once

#include <functional>
#include <vector>

#include <QRect>

namespace platform {
class TControl;
}  // namespace platform

namespace platform::qt {

// Lays `controls` out in `area`: top-aligned ones from the top down in Top order, each
// the area's width and its own height; then bottom ones upwards (lowest Top first),
// left ones in Left order, right ones leftwards, and what is left to each client one.
// An aligned control that is not visible takes no room and is not placed. Unaligned
// ones keep their own bounds, whether visible or not. `place` is called once for each
// control placed, in that order, before the next one's room is worked out.
void AlignControls(const std::vector<TControl*>& controls, QRect area,
                   const std::function<void(TControl&, const QRect&)>& place);

}  // namespace platform::qt
