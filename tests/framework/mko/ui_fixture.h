// A headless application for the tests of units that talk to the user, and a fixture
// with one visible form.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/headless.h"

namespace mkotest {

struct HeadlessApp {
  platform::HeadlessBackend backend;
  platform::HeadlessDialogs dialogs;
  platform::TApplication app{backend, dialogs};

  size_t Count(platform::DialogRecord::Kind kind) const {
    size_t n = 0;
    for (const auto& r : dialogs.Records()) n += r.kind == kind ? 1 : 0;
    return n;
  }
};

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_ = std::make_unique<HeadlessApp>();
    ui_->app.CreateForm(form_);
    form_->SetName("frm");
  }
  void TearDown() override { ui_.reset(); }

  // A control of type T owned by the form, in `parent` (the form when null).
  template <class T>
  T* Make(const std::string& name, platform::TWinControl* parent = nullptr) {
    auto* c = new T(form_);
    c->SetName(name);
    c->SetParent(parent ? parent : form_);
    return c;
  }

  platform::HeadlessDialogs& Dialogs() { return ui_->dialogs; }
  size_t Count(platform::DialogRecord::Kind kind) const { return ui_->Count(kind); }

  std::unique_ptr<HeadlessApp> ui_;
  platform::TForm* form_ = nullptr;
};

}  // namespace mkotest
