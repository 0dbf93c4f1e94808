/*
 * Chooses, reads and interprets the host's INI settings. DefaultPath picks the file, and
 * LoadDefault reads it or goes on with an empty table. The readers look their key up in ini_ at
 * each call and put in the default there, so a Set shows in the next read and defaults are not
 * stored. Relative paths are joined to base_dir_, which is fixed at construction. One process-wide
 * instance, loaded on first use, serves the free functions at the end.
 */
#include "framework/mko/host_config.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/core/exceptions.h"

namespace framework {
namespace {

namespace fs = std::filesystem;

const char kDefaultHost[] = "127.0.0.1";
constexpr int kDefaultPort = 8211;
constexpr int kDefaultConnectMs = 3000;
constexpr int kDefaultCallMs = 30000;
const char kDefaultDatabase[] = "sqlite:var/planner.db";
const char kDefaultTreePicture[] = "99.99.99;0;_";
// Same number as TPictType::ptArvProcesso in picture.h; the two must change together.
constexpr int kTreePictureKind = 13;
const char kSqlitePrefix[] = "sqlite:";

// Does not return, so callers need no code path after it. Port 0, for example, ends in "[server]
// port=0 (esperado um inteiro de 1 a 65535)".
[[noreturn]] void BadValue(std::string_view section, std::string_view key, const std::string& value,
                           const std::string& want) {
  throw platform::Exception("Configuração inválida: [" + std::string(section) + "] " +
                            std::string(key) + "=" + value + " (" + want + ")");
}

// Null until CurrentHostConfig loads a configuration or SetCurrentHostConfig supplies one.
std::unique_ptr<HostConfig>& Current() {
  static std::unique_ptr<HostConfig> current;
  return current;
}

// The file named by PLANNER_CONFIG, or null when it names none.
const char* NamedConfigFile() {
  const char* env = std::getenv("PLANNER_CONFIG");
  return env != nullptr && *env != '\0' ? env : nullptr;
}

}  // namespace

HostConfig::HostConfig(std::string base_dir) : base_dir_(std::move(base_dir)) {}

HostConfig HostConfig::FromFile(const std::string& path) {
  // Made absolute first: a bare "planner.ini" has an empty parent path, while its absolute form
  // yields the working directory.
  HostConfig config(fs::absolute(fs::path(path)).parent_path().string());
  config.ini_ = IniFile::Load(path);
  config.file_path_ = path;
  return config;
}

HostConfig HostConfig::FromText(std::string_view text, std::string base_dir) {
  HostConfig config(std::move(base_dir));
  config.ini_ = IniFile::Parse(text, "configuração");
  return config;
}

std::string HostConfig::DefaultPath() {
  if (const char* named = NamedConfigFile()) return named;
  std::error_code ec;
  // Linux's link to the running program. When it cannot be read, ec is set and the working
  // directory takes the program folder's place.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  const fs::path dir = ec ? fs::current_path() : exe.parent_path();
  const fs::path beside = dir / "planner.ini";
#ifdef PLANNER_INSTALLED_CONFIG
  // An installed host reads the system's configuration (relative to the program, so it
  // follows the install prefix) unless a planner.ini stands beside it.
  if (!fs::exists(beside, ec)) {
    const fs::path installed = (dir / PLANNER_INSTALLED_CONFIG).lexically_normal();
    if (fs::exists(installed, ec)) return installed.string();
  }
#endif
  // Returned even when no such file exists; LoadDefault makes that check.
  return beside.string();
}

HostConfig HostConfig::LoadDefault() {
  const std::string path = DefaultPath();
  std::error_code ec;
  // A named file must exist; the one beside the program is optional.
  if (NamedConfigFile() == nullptr && !fs::exists(path, ec)) {
    // Keeps the folder where planner.ini would have been, so the default relative database path
    // still resolves beside the program.
    return HostConfig(fs::path(path).parent_path().string());
  }
  return FromFile(path);
}

std::string HostConfig::Value(std::string_view section, std::string_view key,
                              std::string_view fallback) const {
  // The fallback stands in only for an absent key. A key present with an empty value gives "",
  // which ServerHost and DatabaseUrl then reject.
  auto v = ini_.Get(section, key);
  return v ? *v : std::string(fallback);
}

void HostConfig::Set(std::string_view section, std::string_view key, std::string value) {
  ini_.Set(section, key, std::move(value));
}

void HostConfig::Set(std::string_view dotted, std::string value) {
  // Splits at the first dot, so further dots stay in the key: "a.b.c" sets key "b.c" in section
  // "a".
  const size_t dot = dotted.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == dotted.size()) {
    throw platform::Exception("Nome de configuração inválido: \"" + std::string(dotted) +
                              "\" (esperado seção.chave)");
  }
  Set(dotted.substr(0, dot), dotted.substr(dot + 1), std::move(value));
}

int HostConfig::PositiveInt(std::string_view section, std::string_view key, int fallback,
                            int max) const {
  const auto v = ini_.Get(section, key);
  if (!v) return fallback;
  int n = 0;
  const char* begin = v->data();
  const char* end = begin + v->size();
  // from_chars stops at the first character that is not part of the number, so "8211x" leaves ptr
  // short of end and is refused. A number too large for int sets ec; a leading space or "+" fails
  // too.
  const auto [ptr, ec] = std::from_chars(begin, end, n);
  if (ec != std::errc() || ptr != end || n <= 0 || n > max) {
    BadValue(section, key, *v, "esperado um inteiro de 1 a " + std::to_string(max));
  }
  return n;
}

std::string HostConfig::ServerHost() const {
  const std::string host = Value("server", "host", kDefaultHost);
  if (host.empty()) BadValue("server", "host", host, "vazio");
  return host;
}

int HostConfig::ServerPort() const { return PositiveInt("server", "port", kDefaultPort, 65535); }

int HostConfig::ConnectTimeoutMs() const {
  // The upper limit is one hour in milliseconds.
  return PositiveInt("server", "connect_timeout_ms", kDefaultConnectMs, 3'600'000);
}

int HostConfig::CallTimeoutMs() const {
  return PositiveInt("server", "call_timeout_ms", kDefaultCallMs, 3'600'000);
}

std::string HostConfig::TlsAuthorityFile() const {
  const std::string file = Value("server", "tls_authority");
  if (file.empty()) return file;
  // Joining an absolute path discards base_dir_, so an absolute tls_authority keeps its place.
  return (fs::path(base_dir_) / file).lexically_normal().string();
}

std::string HostConfig::TlsServerName() const {
  const std::string name = Value("server", "tls_server_name");
  if (!name.empty() && Value("server", "tls_authority").empty()) {
    BadValue("server", "tls_server_name", name, "sem tls_authority não há o que verificar");
  }
  return name;
}

// Parses separately from PositiveInt because 0 is a valid percentage here.
int HostConfig::DeviationPercent() const {
  constexpr int kDefault = 10, kMax = 1000;
  const auto v = ini_.Get("planning", "deviation_percent");
  if (!v) return kDefault;
  int n = 0;
  const char* end = v->data() + v->size();
  const auto [ptr, ec] = std::from_chars(v->data(), end, n);
  if (ec != std::errc() || ptr != end || n < 0 || n > kMax) {
    BadValue("planning", "deviation_percent", *v,
             "esperado um inteiro de 0 a " + std::to_string(kMax));
  }
  return n;
}

std::string HostConfig::DatabaseUrl() const {
  const std::string url = Value("database", "url", kDefaultDatabase);
  if (url.empty()) BadValue("database", "url", url, "vazio");
  if (url.rfind(kSqlitePrefix, 0) != 0) return url;
  // sizeof counts the terminating null, hence the minus one: "sqlite:var/planner.db" leaves
  // "var/planner.db".
  const std::string path = url.substr(sizeof(kSqlitePrefix) - 1);
  // ":memory:" and URL forms ("sqlite://...") are left to the database layer.
  if (path.empty() || path.front() == ':' || path.front() == '/') return url;
  // With base_dir_ "/opt/host", the default becomes "sqlite:/opt/host/var/planner.db".
  return kSqlitePrefix + (fs::path(base_dir_) / path).lexically_normal().string();
}

std::string HostConfig::Picture(int kind) const {
  const auto v = ini_.Get("pictures", std::to_string(kind));
  // An entry that is present but empty wins too, so "13=" turns off the built-in tree picture.
  if (v) return *v;
  return kind == kTreePictureKind ? kDefaultTreePicture : std::string();
}

std::map<std::string, std::string> HostConfig::LocaleOverrides() const {
  return ini_.Section("locale");
}

platform::TFormatSettings HostConfig::FormatSettings(const platform::TFormatSettings& base) const {
  platform::TFormatSettings fs = base;
  const struct {
    const char* key;
    std::string platform::TFormatSettings::*member;
  } keys[] = {
      {"date_separator", &platform::TFormatSettings::DateSeparator},
      {"time_separator", &platform::TFormatSettings::TimeSeparator},
      {"decimal_separator", &platform::TFormatSettings::DecimalSeparator},
      {"thousand_separator", &platform::TFormatSettings::ThousandSeparator},
      {"short_date_format", &platform::TFormatSettings::ShortDateFormat},
      {"long_time_format", &platform::TFormatSettings::LongTimeFormat},
  };
  // Section gives keys in lower case, so the exact comparison with the table accepts any casing in
  // the file. Changes go to the copy, leaving base untouched if a bad entry throws.
  for (const auto& [key, value] : LocaleOverrides()) {
    bool known = false;
    for (const auto& k : keys) {
      if (key != k.key) continue;
      if (value.empty()) BadValue("locale", key, value, "vazio");
      fs.*k.member = value;
      known = true;
    }
    if (!known) BadValue("locale", key, value, "chave desconhecida");
  }
  return fs;
}

HostConfig& CurrentHostConfig() {
  auto& current = Current();
  // If loading throws, the pointer stays null and the next call tries again.
  if (!current) current = std::make_unique<HostConfig>(HostConfig::LoadDefault());
  return *current;
}

void SetCurrentHostConfig(HostConfig config) {
  // Destroys the previous object, so references obtained earlier from CurrentHostConfig dangle
  // after this.
  Current() = std::make_unique<HostConfig>(std::move(config));
}

void ApplyHostLocale() {
  // Starts from the user's locale, not the current defaults, so a repeated call does not build on
  // earlier overrides.
  platform::SetDefaultFormatSettings(
      CurrentHostConfig().FormatSettings(platform::TFormatSettings::FromUserLocale()));
}

}  // namespace framework
