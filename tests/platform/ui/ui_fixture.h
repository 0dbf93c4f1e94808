// A headless application with one visible form, and a recorder of event traces.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/headless.h"

namespace platform::test {

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<TApplication>(backend, dialogs);
    app->CreateForm(form);
    form->SetName("frm");
  }
  void TearDown() override { app.reset(); }

  // Creates a control of type T owned by the form, parented by `parent` (the form
  // when null) and named.
  template <class T>
  T* Make(const std::string& name, TWinControl* parent = nullptr) {
    auto* c = new T(form);
    c->SetName(name);
    c->SetParent(parent ? parent : form);
    return c;
  }

  // Records "enter:NAME" / "exit:NAME" for the control.
  void Trace(TWinControl* c) {
    c->OnEnter.Bind([this, c](TObject&) { trace.push_back("enter:" + c->Name()); });
    c->OnExit.Bind([this, c](TObject&) { trace.push_back("exit:" + c->Name()); });
  }

  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const DialogRecord& r : dialogs.Records()) {
      if (r.kind == DialogRecord::Kind::Error) out.push_back(r.text);
    }
    return out;
  }

  HeadlessBackend backend;
  HeadlessDialogs dialogs;
  std::unique_ptr<TApplication> app;
  TForm* form = nullptr;
  std::vector<std::string> trace;
};

}  // namespace platform::test
