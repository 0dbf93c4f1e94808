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
  kLinkFieldsChanged,  // a field left an open dataset: links only, no OnDataChange
};

}  // namespace platform
