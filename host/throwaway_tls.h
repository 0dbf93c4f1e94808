// Certificates made for one run and never kept: a throwaway authority and server
// certificates it signs, written as PEM files into the run's folder. The scenario runner
// serves TLS with them; the TLS tests and bench make theirs here too.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace host {

struct ServerCertificate {
  std::filesystem::path certificate;  // PEM
  std::filesystem::path key;          // PEM, unencrypted, mode 0600
};

class ThrowawayAuthority {
 public:
  // A new authority (its own key, a self-signed certificate) with its certificate
  // written to dir/<file_stem>-ca.pem.
  ThrowawayAuthority(const std::filesystem::path& dir, const std::string& file_stem);
  ~ThrowawayAuthority();
  ThrowawayAuthority(const ThrowawayAuthority&) = delete;
  ThrowawayAuthority& operator=(const ThrowawayAuthority&) = delete;

  // The authority's certificate, for a client to trust.
  const std::filesystem::path& File() const { return file_; }

  // A server certificate signed by this authority for `names` (host names or IP
  // addresses, as subject alternative names), valid from `from_days` to `to_days` days
  // from now, written to dir/<file_stem>.pem and dir/<file_stem>.key.
  ServerCertificate Issue(const std::string& file_stem, const std::vector<std::string>& names,
                          int from_days = -1, int to_days = 30) const;

 private:
  struct Impl;
  std::filesystem::path dir_;
  std::filesystem::path file_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
