// Reading the screen's state the way scenario expectations name it: components by
// name, control properties, dataset states and fields, all as text. A name or property
// the screen does not have raises ProbeError, so a misspelt expectation fails loudly
// instead of comparing against nothing.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/ui/columns.h"
#include "platform/ui/dbgrid.h"

namespace host {

class ProbeError : public platform::Exception {
  using Exception::Exception;
};

// The component `name` owned by `root`, or `root` itself when that is its name.
// Throws ProbeError when there is none.
platform::TComponent& FindNamed(const platform::TComponent& root, std::string_view name);

// The dataset a component stands for: a dataset itself, or a query's inner dataset.
// Null for anything else.
platform::TDataSet* DataSetOf(platform::TComponent& component);

// Text, Enabled, Checked, Visible, ItemIndex, Value or Caption of a control or menu
// item, or Connected of a connection, as text ("true"/"false" for flags). Throws ProbeError when
// the component has no such property.
std::string ControlProperty(platform::TComponent& component, std::string_view property);

// "inactive", "browse", "edit", "insert".
std::string StateName(platform::TDataSetState state);
// "ellipsis" or "none" (a column without a button of its own has none).
std::string ButtonStyleName(platform::TColumnButtonStyle style);
// A grid's selected rows as "2, 3" (ascending), "none" when it has none.
std::string SelectedText(const platform::TDBGrid& grid);
// The name an expectation uses for a dataset: its own, or its owner's for a query's
// inner dataset; "none" for null.
std::string DataSetName(const platform::TDataSet* dataset);

inline std::string BoolText(bool b) { return b ? "true" : "false"; }

}  // namespace host
