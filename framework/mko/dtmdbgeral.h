// The host's general data module: the connection to the general database that every
// screen's queries name in their designs (dtmDBGeral.adcGeral, .dtbGeral, .ibtGeral).
#pragma once

#include <string>

#include "framework/mko/sql_connection.h"
#include "platform/core/component.h"

namespace framework {

class TdtmDBGeral : public platform::TComponent {
 public:
  // Creates the module named "dtmDBGeral" with its three components, not yet
  // connected, and makes it the global dtmDBGeral. Throws platform::Exception when a
  // module already exists: queries name exactly one.
  explicit TdtmDBGeral(platform::TComponent* owner);
  // Clears the global.
  ~TdtmDBGeral() override;

  // Opens the database named by `url` once and shares it between adcGeral and
  // dtbGeral; ibtGeral works on dtbGeral. Closes a previous one first. EDatabaseError
  // when the database cannot be opened (the module is then left closed). The connection
  // only reads (DatabaseOptions::read_only): the host looks teams and processes up here.
  void Open(const std::string& url);
  // Open with the configured [database] url (framework/mko/host_config.h).
  void OpenFromConfig();
  void Close();
  bool Connected() const { return adcGeral->Connected(); }

  // Owned by the module; never null while it lives.
  TADOConnection* adcGeral = nullptr;
  TDatabase* dtbGeral = nullptr;
  TTransaction* ibtGeral = nullptr;
};

// The host's data module while it exists, else null.
extern TdtmDBGeral* dtmDBGeral;

}  // namespace framework
