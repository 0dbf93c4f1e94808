// HeadlessHost: the host application without a window. It holds what a screen package
// expects of its host: the application object on the headless back end with scripted
// dialogs, an MDI main form for the screens, and the general data module dtmDBGeral.
// One at a time (the application object is process-wide).
#pragma once

#include <memory>
#include <string>

#include "framework/mko/dtmdbgeral.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/headless.h"

namespace host {

class HeadlessHost {
 public:
  // Creates the application, its main form "frmPrincipal" (an MDI form, shown) and
  // dtmDBGeral (not connected). Throws platform::Exception when an application exists.
  // A host that presents the screen (the desktop host running a scenario) passes its
  // own back end and scripted dialogs; both must outlive the host. Null: the built-in
  // headless ones.
  explicit HeadlessHost(platform::UiBackend* backend = nullptr,
                        platform::HeadlessDialogs* dialogs = nullptr);
  // Destroys the application and with it every form and dtmDBGeral. A package whose
  // forms the application holds must stay loaded until then.
  ~HeadlessHost();
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  platform::UiBackend& Backend() { return *backend_in_use_; }
  platform::HeadlessDialogs& Dialogs() { return *dialogs_in_use_; }
  platform::TApplication& App() const { return *app_; }
  platform::TForm& MainForm() { return *main_form_; }
  framework::TdtmDBGeral& DataModule() { return *data_module_; }

  // Opens dtmDBGeral on `url` unless it is open on that URL already. Throws
  // EDatabaseError when the database cannot be opened (the module is then closed).
  void UseDatabase(const std::string& url);

 private:
  platform::HeadlessBackend backend_;
  platform::HeadlessDialogs dialogs_;
  platform::UiBackend* backend_in_use_;
  platform::HeadlessDialogs* dialogs_in_use_;
  std::unique_ptr<platform::TApplication> app_;
  platform::TForm* main_form_ = nullptr;           // owned by app_
  framework::TdtmDBGeral* data_module_ = nullptr;  // owned by app_
  std::string database_url_;                       // what dtmDBGeral is open on
};

}  // namespace host
