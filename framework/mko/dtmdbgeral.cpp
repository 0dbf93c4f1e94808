#include "framework/mko/dtmdbgeral.h"

#include <memory>

#include "framework/mko/host_config.h"
#include "platform/core/exceptions.h"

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
  std::shared_ptr<platform::Database> db = platform::Database::Open(url, options);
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
