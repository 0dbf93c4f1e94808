#include "framework/mko/dtmdbgeral.h"

#include <memory>

#include "framework/mko/host_config.h"
#include "platform/core/exceptions.h"
#include "platform/core/user_text.h"
#include "platform/sql/database_url.h"
#include "platform/sql/sql_failure.h"
#include "platform/sql/sql_texts.h"

namespace framework {

TdtmDBGeral* dtmDBGeral = nullptr;

TdtmDBGeral::TdtmDBGeral(platform::TComponent* owner) : platform::TComponent(owner) {
  if (dtmDBGeral != nullptr) {
    throw platform::Exception("O módulo de dados dtmDBGeral já existe");
  }
  SetName("dtmDBGeral");
  adcGeral = new TADOConnection(this);
  adcGeral->SetName("adcGeral");
  dtbGeral = new TDatabase(this);
  dtbGeral->SetName("dtbGeral");
  ibtGeral = new TTransaction(this);
  ibtGeral->SetName("ibtGeral");
  ibtGeral->SetDefaultDatabase(dtbGeral);
  // Set last, so a constructor that throws midway leaves the global null.
  dtmDBGeral = this;
}

TdtmDBGeral::~TdtmDBGeral() {
  if (dtmDBGeral == this) dtmDBGeral = nullptr;
  DestroyComponents();
}

void TdtmDBGeral::Open(const std::string& url) {
  Close();
  // The host only looks teams and processes up here; its writes go through the
  // planning service.
  platform::DatabaseOptions options;
  options.read_only = true;
  std::shared_ptr<platform::Database> db;
  try {
    db = platform::Database::Open(url, options);
  } catch (const platform::EDatabaseError& e) {
    // The planner is told where and what to check; the URL is shown without its password,
    // the database's words go to the log.
    platform::LogDatabaseFailure(std::string("banco de dados geral: ") + e.what());
    std::string shown;
    try {
      shown = " " + platform::ParseDatabaseUrl(url).safe_url;
    } catch (const platform::EDatabaseError&) {
      shown.clear();  // a malformed URL is not shown at all
    }
    throw platform::EDatabaseError(
        platform::FillText(platform::sql_texts::kCannotOpenGeneral, {shown}));
  }
  adcGeral->SetConnectionString(url);
  dtbGeral->SetConnectionString(url);
  adcGeral->Attach(db);
  dtbGeral->Attach(std::move(db));
}

void TdtmDBGeral::OpenFromConfig() { Open(CurrentHostConfig().DatabaseUrl()); }

void TdtmDBGeral::Close() {
  adcGeral->Close();
  dtbGeral->Close();
}

}  // namespace framework
