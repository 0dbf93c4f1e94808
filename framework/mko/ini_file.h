// IniFile: the "[section] key=value" text of the host's configuration file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace framework {

class IniFile {
 public:
  IniFile() = default;

  // Reads the text. Lines: "[section]", "key=value", blank, or a comment starting with
  // ";" or "#". Names and values are trimmed; a value keeps every other character,
  // ";" included ("13=99.99.99;0;_"). A later key of the same name replaces an earlier
  // one. A leading UTF-8 byte order mark is skipped. Throws platform::Exception naming the line for
  // a key outside any section, a line that is neither, or an empty name. `origin` names the text in
  // messages.
  static IniFile Parse(std::string_view text, const std::string& origin);

  // Reads a file. Throws platform::Exception when it cannot be read or is malformed.
  static IniFile Load(const std::string& path);

  // The value of section.key (both matched without regard to ASCII case), or nothing.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;

  // Sets section.key, creating the section when needed.
  void Set(std::string_view section, std::string_view key, std::string value);

  // Every key of a section with its value (keys in lower case), empty when absent.
  std::map<std::string, std::string> Section(std::string_view section) const;

 private:
  // Lower-cased section → lower-cased key → value.
  std::map<std::string, std::map<std::string, std::string>> sections_;
};

}  // namespace framework
