/*
 * Builds the application and its main form before the data module, which is created with the
 * application as its owner.
 */
#include "host/headless_host.h"

namespace host {

HeadlessHost::HeadlessHost(platform::UiBackend* backend, platform::HeadlessDialogs* dialogs)
    : backend_in_use_(backend ? backend : &backend_),
      dialogs_in_use_(dialogs ? dialogs : &dialogs_),
      app_(std::make_unique<platform::TApplication>(*backend_in_use_, *dialogs_in_use_)) {
  app_->CreateForm(main_form_);
  main_form_->SetName("frmPrincipal");
  main_form_->SetFormStyle(platform::TFormStyle::fsMDIForm);
  main_form_->Show();
  data_module_ = new framework::TdtmDBGeral(app_.get());
}

HeadlessHost::~HeadlessHost() { app_.reset(); }

void HeadlessHost::UseDatabase(const std::string& url) {
  if (data_module_->Connected() && url == database_url_) return;
  // Forgotten before Open, so a throw leaves no URL recorded and the next call for the same URL
  // opens again.
  database_url_.clear();
  data_module_->Open(url);
  database_url_ = url;
}

}  // namespace host
