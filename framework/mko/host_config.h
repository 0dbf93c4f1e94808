// HostConfig: the host's configuration, read from planner.ini beside the executable or
// from the file named by PLANNER_CONFIG.
//   [server]   host=127.0.0.1  port=8211  connect_timeout_ms=3000  call_timeout_ms=30000
//              tls_authority=  tls_server_name=  (TLS when an authority is given)
//   [database] url=sqlite:var/planner.db
//   [pictures] 13=99.99.99;0;_
//   [planning] deviation_percent=10
//   [locale]   date_separator, time_separator, decimal_separator, thousand_separator,
//              short_date_format, long_time_format (each optional)
// A key left out takes the default shown. Every typed reader validates its value and
// throws platform::Exception naming the key when it is unusable, so a bad setting is
// reported where it is used instead of becoming a wrong port or time-out.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "framework/mko/ini_file.h"
#include "platform/core/format.h"

namespace framework {

class HostConfig {
 public:
  // The defaults alone; relative database paths resolve against `base_dir`.
  explicit HostConfig(std::string base_dir = ".");

  // Reads a configuration file; relative database paths resolve against its folder.
  // Throws platform::Exception when it cannot be read or is malformed.
  static HostConfig FromFile(const std::string& path);

  // Reads configuration text (tests, the scripted host).
  static HostConfig FromText(std::string_view text, std::string base_dir);

  // The file this process uses: $PLANNER_CONFIG when set and not empty, otherwise
  // planner.ini in the folder of the running executable, otherwise (an installed host)
  // the installed planner.ini under the system configuration folder when it exists.
  static std::string DefaultPath();

  // Reads DefaultPath(). A missing planner.ini beside the executable means defaults; a
  // file named by PLANNER_CONFIG must exist, since the user asked for it.
  static HostConfig LoadDefault();

  // The file read, empty for defaults or text.
  const std::string& FilePath() const { return file_path_; }

  // Raw value of section.key, or `fallback`.
  std::string Value(std::string_view section, std::string_view key,
                    std::string_view fallback = {}) const;

  // Sets section.key. The dotted form "section.key" is what scenario files write:
  // Set("pictures.13", "99.99.99;0;_"). Throws platform::Exception when `dotted` has no
  // "." or an empty part.
  void Set(std::string_view section, std::string_view key, std::string value);
  void Set(std::string_view dotted, std::string value);

  // [server]
  std::string ServerHost() const;  // never empty
  int ServerPort() const;          // 1..65535
  int ConnectTimeoutMs() const;    // > 0
  int CallTimeoutMs() const;       // > 0
  // tls_authority: the PEM file of the authority the server's certificate must chain
  // to, made absolute against the configuration's folder; "" (the default): no TLS.
  std::string TlsAuthorityFile() const;
  // tls_server_name: the name the server's certificate must have; "" (the default):
  // the host's. Given without tls_authority it throws: it would check nothing.
  std::string TlsServerName() const;

  // [database] url, a relative SQLite path made absolute against the configuration's
  // folder, so the host finds the same database whatever its working directory.
  std::string DatabaseUrl() const;

  // [pictures] N: the edit mask configured for picture kind N, "" when none.
  std::string Picture(int kind) const;

  // [planning] deviation_percent: how far, in whole percent of its estimate, a
  // process's realized hours may stray before the team page marks it (0..1000).
  int DeviationPercent() const;

  // [locale]: the overrides present, keys in lower case.
  std::map<std::string, std::string> LocaleOverrides() const;

  // `base` with the [locale] overrides applied. An unknown key or an empty value throws
  // platform::Exception naming it: a mistyped override must not pass unnoticed.
  platform::TFormatSettings FormatSettings(const platform::TFormatSettings& base) const;

 private:
  int PositiveInt(std::string_view section, std::string_view key, int fallback, int max) const;

  IniFile ini_;
  std::string base_dir_;
  std::string file_path_;
};

// The configuration of this process, read by LoadDefault() on first use. All calls are
// made on the GUI thread.
HostConfig& CurrentHostConfig();

// Replaces the configuration of this process (the scripted host, tests).
void SetCurrentHostConfig(HostConfig config);

// Makes the user's locale with the current configuration's [locale] overrides the
// process's default format settings. Hosts call it at start.
void ApplyHostLocale();

}  // namespace framework
