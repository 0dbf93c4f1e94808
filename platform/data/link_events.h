// What a dataset tells its data sources. Internal to the data layer.
#pragma once

namespace platform {

enum LinkEvent : int {
  kLinkActiveChanged,
  kLinkDataSetChanged,
  kLinkScrolled,
  kLinkRecordChanged,
  kLinkEditingChanged,
  kLinkUpdateData,
  kLinkFocusControl,
};

}  // namespace platform
