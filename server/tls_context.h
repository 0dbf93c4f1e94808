// The certificate and key planner-server encrypts its connections with, read from PEM
// files. Connections take the context that is current when they are accepted and keep it
// to their end, so a reload (SIGHUP) changes only the connections that come after it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace boost::asio::ssl {
class context;
}

namespace server {

struct TlsFiles {
  std::string certificate;  // PEM: the server's certificate, then any intermediates
  std::string key;          // PEM: its private key, unencrypted
  bool Enabled() const { return !certificate.empty(); }
};

struct LoadedTls {
  std::shared_ptr<boost::asio::ssl::context> context;
  // For the log: the certificate's subject, its expiry and its SHA-256 fingerprint, never
  // anything of the key.
  std::string description;
  // Things an administrator should hear of that do not stop the service (an expired
  // certificate, a key file others may read).
  std::vector<std::string> warnings;
};

// Reads both files into a server context that speaks TLS 1.2 and later. Throws
// platform::Exception naming the file and what is wrong with it: unreadable, not PEM, an
// encrypted key (never prompted for: the service reads no password), or a key that does
// not belong to the certificate.
LoadedTls LoadServerTls(const TlsFiles& files);

}  // namespace server
