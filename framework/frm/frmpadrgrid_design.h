// The standard grid form's design: its toolbar, menu, navigator, page area, standard
// data source and message table as form tables (form_rows.h), which TfrmPadraoGrid's
// constructor builds into the empty form with the form builder. Its commands' methods
// and shortcuts are bound apart, from the command table in frmpadrgrid.cpp.
#pragma once

#include "framework/frm/form_rows.h"
#include "framework/frm/standard_components.h"

namespace framework {

// The tables, valid for the program's lifetime.
const form::FormTables<StandardComponents>& StandardFormTables();

}  // namespace framework
