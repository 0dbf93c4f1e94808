// MensErro: a validation message for the user, shown once, that by default ends the
// operation in progress.
#pragma once

#include <string>

namespace framework {

// Shows `text` as an error message through the application's dialog services.
// With `raise` true (every screen's use) it then throws platform::Exception(text),
// already marked as shown: a before-post it runs in cancels the post, an exit event it
// runs in stops the focus move, and the standard error display, which skips errors
// marked as shown, does not show the text a second time. With `raise` false it only
// shows the text and returns.
// Without an application there is no one to show the text to: the exception is then
// thrown unmarked, whatever `raise` says, so the text reaches the first display that
// catches it instead of being lost.
void MensErro(const std::string& text, bool raise = true);

}  // namespace framework
