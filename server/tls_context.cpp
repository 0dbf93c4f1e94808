#include "server/tls_context.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <boost/asio/ssl/context.hpp>

#include <fstream>

#include "platform/core/exceptions.h"

namespace server {
namespace {

// The reasons OpenSSL queued for the last failure, oldest first; the queue is left empty.
std::string OpenSslReason() {
  std::string reason;
  while (const unsigned long e = ERR_get_error()) {
    char text[256];
    ERR_error_string_n(e, text, sizeof text);
    if (!reason.empty()) reason += "; ";
    reason += text;
  }
  return reason.empty() ? "unknown reason" : reason;
}

[[noreturn]] void Fail(const std::string& what, const std::string& file, const std::string& why) {
  ERR_clear_error();
  throw platform::Exception("TLS " + what + " " + file + ": " + why);
}

void CheckReadable(const std::string& what, const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail(what, file, "cannot be read");
}

// A key is never decrypted with a password: the service has no way to be given one that
// would not end up on a command line, in a file or in the environment.
int NoPassword(char*, int, int, void*) { return 0; }

std::string Bio(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

std::string Describe(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  X509_NAME_print_ex(bio, X509_get_subject_name(cert), 0, XN_FLAG_RFC2253);
  std::string subject = Bio(bio);
  (void)BIO_reset(bio);
  ASN1_TIME_print(bio, X509_get0_notAfter(cert));
  const std::string until = Bio(bio);
  BIO_free(bio);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  X509_digest(cert, EVP_sha256(), md, &len);
  static const char kHex[] = "0123456789ABCDEF";
  std::string print;
  for (unsigned int i = 0; i < len; ++i) {
    if (i) print += ':';
    print += kHex[md[i] >> 4];
    print += kHex[md[i] & 15];
  }
  return "certificate " + subject + ", valid until " + until + ", SHA-256 " + print;
}

}  // namespace

LoadedTls LoadServerTls(const TlsFiles& files) {
  if (files.key.empty()) Fail("certificate", files.certificate, "given without its key file");
  CheckReadable("certificate", files.certificate);
  CheckReadable("key", files.key);
  ERR_clear_error();
  LoadedTls out;
  out.context = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_server);
  SSL_CTX* ctx = out.context->native_handle();
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION |
                               SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_SINGLE_DH_USE);
  // TLS 1.2: forward-secret AEAD suites only (TLS 1.3's are all of that kind).
  SSL_CTX_set_cipher_list(ctx, "ECDHE+AESGCM:ECDHE+CHACHA20:DHE+AESGCM:!aNULL");
  SSL_CTX_set_default_passwd_cb(ctx, NoPassword);
  // An idle connection holds no record buffers: many kept connections stay small.
  SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
  if (SSL_CTX_use_certificate_chain_file(ctx, files.certificate.c_str()) != 1) {
    Fail("certificate", files.certificate, "not a PEM certificate (" + OpenSslReason() + ")");
  }
  // Read on its own first, so a key that is no key is told from a key of another
  // certificate.
  BIO* in = BIO_new_file(files.key.c_str(), "r");
  EVP_PKEY* key = in ? PEM_read_bio_PrivateKey(in, nullptr, NoPassword, nullptr) : nullptr;
  BIO_free(in);
  if (!key) {
    Fail("key", files.key,
         "not an unencrypted PEM private key (an encrypted key is not supported: the service "
         "reads no password) (" +
             OpenSslReason() + ")");
  }
  const bool used = SSL_CTX_use_PrivateKey(ctx, key) == 1;
  EVP_PKEY_free(key);
  if (!used || SSL_CTX_check_private_key(ctx) != 1) {
    Fail("key", files.key, "does not belong to the certificate " + files.certificate);
  }
  X509* cert = SSL_CTX_get0_certificate(ctx);
  out.description = Describe(cert) + ", from " + files.certificate;
  if (X509_cmp_current_time(X509_get0_notAfter(cert)) < 0) {
    out.warnings.push_back("TLS certificate " + files.certificate +
                           " has expired: clients will refuse it");
  } else if (X509_cmp_current_time(X509_get0_notBefore(cert)) > 0) {
    out.warnings.push_back("TLS certificate " + files.certificate +
                           " is not valid yet: clients will refuse it");
  }
  struct stat st {};
  if (::stat(files.key.c_str(), &st) == 0 && (st.st_mode & S_IROTH)) {
    out.warnings.push_back("TLS key " + files.key +
                           " can be read by every user of this machine: make it readable by "
                           "the service's account alone");
  }
  return out;
}

}  // namespace server
