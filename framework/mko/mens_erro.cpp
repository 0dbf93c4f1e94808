/*
 * MensErro shows the text before it throws, and marks the exception beforehand so that the thrown
 * object carries the mark.
 */
#include "framework/mko/mens_erro.h"

#include "platform/core/exceptions.h"
#include "platform/ui/application.h"

namespace framework {

void MensErro(const std::string& text, bool raise) {
  if (platform::Application == nullptr) throw platform::Exception(text);
  platform::Application->Dialogs().ShowMessage(platform::MessageKind::Error, text);
  if (!raise) return;
  platform::Exception error(text);
  error.MarkShown();
  throw error;
}

}  // namespace framework
