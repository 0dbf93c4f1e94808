/*
 * Turns configuration text into a two-level map, one trimmed line at a time, and answers lookups
 * from it. Load reads the whole file and passes it to Parse, with the path as the name used in
 * error messages. Section and key names are lowered both on storing and on lookup, which makes
 * matching independent of ASCII case. The first malformed line throws, so no partly read result is
 * returned.
 */
#include "framework/mko/ini_file.h"

#include <fstream>
#include <sstream>

#include "framework/mko/text_rules.h"
#include "platform/core/exceptions.h"
#include "platform/core/text_case.h"

namespace framework {
namespace {

[[noreturn]] void Bad(const std::string& origin, int line, const std::string& why) {
  throw platform::Exception("Configuração inválida em " + origin + ", linha " +
                            std::to_string(line) + ": " + why);
}

}  // namespace

IniFile IniFile::Parse(std::string_view text, const std::string& origin) {
  // Editors on some systems start UTF-8 files with a byte order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  IniFile ini;
  std::string section;
  bool in_section = false;
  int line_no = 0;
  size_t pos = 0;
  // The test is "<=" because pos becomes size + 1 after the last line, which ends the loop. Text
  // ending in a newline gives one extra empty line, skipped below.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(pos, end - pos));
    ++line_no;
    pos = end + 1;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // A lone "[" fails here too, since its last character is "[". The line is therefore at least
      // two characters long when the brackets are cut off.
      if (line.back() != ']') Bad(origin, line_no, "seção sem \"]\"");
      const std::string_view name = Trim(line.substr(1, line.size() - 2));
      if (name.empty()) Bad(origin, line_no, "seção sem nome");
      section = platform::AsciiLowerCase(name);
      in_section = true;
      // Creates the section even if no key follows. A header that repeats an earlier name
      // continues that section instead of clearing it.
      ini.sections_[section];
      continue;
    }
    // Only the first "=" separates, so "url=a=b" gives the value "a=b".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) Bad(origin, line_no, "linha sem \"=\"");
    if (!in_section) Bad(origin, line_no, "chave fora de uma seção");
    const std::string_view key = Trim(line.substr(0, eq));
    if (key.empty()) Bad(origin, line_no, "chave sem nome");
    ini.sections_[section][platform::AsciiLowerCase(key)] = std::string(Trim(line.substr(eq + 1)));
  }
  return ini;
}

IniFile IniFile::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw platform::Exception("Não foi possível ler o arquivo de configuração " + path);
  std::ostringstream text;
  // For an empty file this sets the fail state on text, not on in, so the check below passes and
  // Parse returns no sections.
  text << in.rdbuf();
  if (in.bad()) throw platform::Exception("Falha ao ler o arquivo de configuração " + path);
  return Parse(text.str(), path);
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  const auto s = sections_.find(platform::AsciiLowerCase(section));
  if (s == sections_.end()) return std::nullopt;
  const auto k = s->second.find(platform::AsciiLowerCase(key));
  if (k == s->second.end()) return std::nullopt;
  return k->second;
}

void IniFile::Set(std::string_view section, std::string_view key, std::string value) {
  sections_[platform::AsciiLowerCase(section)][platform::AsciiLowerCase(key)] = std::move(value);
}

std::map<std::string, std::string> IniFile::Section(std::string_view section) const {
  const auto s = sections_.find(platform::AsciiLowerCase(section));
  return s == sections_.end() ? std::map<std::string, std::string>{} : s->second;
}

}  // namespace framework
