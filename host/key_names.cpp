/*
 * Turns key text into a key code plus shift state: modifiers are stripped from the front first,
 * then what remains must match a table name or a single capital letter exactly, case included.
 */
#include "host/key_names.h"

#include <array>
#include <string>
#include <utility>

#include "platform/core/exceptions.h"

namespace host {

NamedKey ParseKeyName(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, uint16_t>, 16> kKeys{{
      {"Tab", platform::VK_TAB},
      {"Enter", platform::VK_RETURN},
      {"Escape", platform::VK_ESCAPE},
      {"Delete", platform::VK_DELETE},
      {"Backspace", platform::VK_BACK},
      {"Insert", platform::VK_INSERT},
      {"Up", platform::VK_UP},
      {"Down", platform::VK_DOWN},
      {"Left", platform::VK_LEFT},
      {"Right", platform::VK_RIGHT},
      {"Home", platform::VK_HOME},
      {"End", platform::VK_END},
      {"F2", platform::VK_F2},
      {"F5", platform::VK_F5},
      {"PageUp", platform::VK_PRIOR},
      {"PageDown", platform::VK_NEXT},
  }};
  NamedKey key;
  std::string_view rest = name;
  // Each modifier is taken at most once, in either order: "Shift+Ctrl+Tab" leaves "Tab", while in
  // "Ctrl+Ctrl+Tab" the second "Ctrl+" stays in rest, matches no key and ends in the throw.
  for (;;) {
    if (rest.starts_with("Ctrl+") && !key.shift.Has(platform::TShiftState::Ctrl)) {
      key.shift = key.shift | platform::ssCtrl;
      rest.remove_prefix(5);
    } else if (rest.starts_with("Shift+") && !key.shift.Has(platform::TShiftState::Shift)) {
      key.shift = key.shift | platform::ssShift;
      rest.remove_prefix(6);
    } else {
      break;
    }
  }
  for (const auto& [key_name, vk] : kKeys) {
    if (rest == key_name) {
      key.vk = vk;
      return key;
    }
  }
  // A letter key, for shortcuts such as Ctrl+I.
  if (rest.size() == 1 && rest[0] >= 'A' && rest[0] <= 'Z') {
    // The capital's character code serves as the key code, so "Ctrl+I" gives 73 with Ctrl set;
    // "Ctrl+i" is refused.
    key.vk = static_cast<uint16_t>(rest[0]);
    return key;
  }
  throw platform::Exception(
      "Unknown key \"" + std::string(name) +
      "\" (keys: Tab Enter Escape Delete Backspace Insert Up Down Left "
      "Right Home End F2 F5 PageUp PageDown, a letter A-Z, with Ctrl+ or Shift+ in front)");
}

}  // namespace host
