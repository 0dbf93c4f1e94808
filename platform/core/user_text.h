// Texts for the user, in Brazilian Portuguese: filling a message's arguments, and the
// system's reason for a failed call (an errno value) as the user reads it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

// `text` with each "{d}" (one digit) replaced by the d-th of `args`; a "{d}" beyond
// the arguments and any other brace stay as written.
std::string FillText(std::string_view text, std::initializer_list<std::string_view> args);

// The reason of errno value `error` in Portuguese, lower case without a final stop
// ("arquivo ou pasta inexistente"): the common values of file and network calls have
// a text of their own, any other reads "erro do sistema N".
std::string SystemReason(int error);

}  // namespace platform
