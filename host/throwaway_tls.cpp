/*
 * Makes a self-signed authority and server certificates signed by it, using OpenSSL. The
 * authority's key stays in memory and only its certificate is written, so Issue works only through
 * the object that made it. Each certificate is built in the same order: key, names and dates,
 * issuer, extensions, then the signature, which covers everything before it.
 */
#include "host/throwaway_tls.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

#include "platform/core/exceptions.h"

namespace host {
namespace {

EVP_PKEY* NewKey() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw platform::Exception("cannot make a key");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  // No configuration database is needed, as every extension value is given in full as text.
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) throw platform::Exception("cannot make a certificate extension " + value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

X509* NewCertificate(EVP_PKEY* key, const std::string& common_name, int from_days, int to_days) {
  X509* cert = X509_new();
  // The field counts from zero: 2 means version 3, the version that allows extensions.
  X509_set_version(cert, 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // Clears the top bit so that the serial number reads as positive in its signed encoding: a first
  // byte of 0xFF becomes 0x7F.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
  BN_free(bn);
  // The offsets are in seconds from now: -1 day is -86400, so a certificate is already valid for a
  // peer whose clock runs somewhat behind.
  X509_gmtime_adj(X509_getm_notBefore(cert), 86400L * from_days);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400L * to_days);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  return cert;
}

void Write(const std::filesystem::path& file, X509* cert, EVP_PKEY* key) {
  // A null `cert` means that the key is to be written. Opening the file again below empties it but
  // keeps the mode set here.
  if (!cert) {
    // The key's file is private before a byte of the key is in it.
    std::ofstream(file).close();
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  BIO* bio = BIO_new_file(file.c_str(), "w");
  if (!bio) throw platform::Exception("cannot write " + file.string());
  const bool ok =
      cert ? PEM_write_bio_X509(bio, cert) == 1
           : PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  BIO_free(bio);
  if (!ok) throw platform::Exception("cannot write " + file.string());
}

bool IsIp(const std::string& text) {
  // Sixteen bytes hold an IPv6 address, the larger of the two forms.
  unsigned char buf[16];
  return inet_pton(AF_INET, text.c_str(), buf) == 1 || inet_pton(AF_INET6, text.c_str(), buf) == 1;
}

}  // namespace

struct ThrowawayAuthority::Impl {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  // Freeing null does nothing, so this also cleans up when the constructor throws halfway.
  ~Impl() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

ThrowawayAuthority::ThrowawayAuthority(const std::filesystem::path& dir,
                                       const std::string& file_stem)
    : dir_(dir), file_(dir / (file_stem + "-ca.pem")), impl_(std::make_unique<Impl>()) {
  impl_->key = NewKey();
  impl_->cert = NewCertificate(impl_->key, "Throwaway authority " + file_stem, -1, 30);
  // Issuer and subject are the same name, which makes this a root. Issue copies that name into the
  // certificates it signs, and clients find the authority by it.
  X509_set_issuer_name(impl_->cert, X509_get_subject_name(impl_->cert));
  AddExtension(impl_->cert, impl_->cert, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(impl_->cert, impl_->cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  // Hashes the public key already set in the certificate. Issue's "keyid" extension takes its
  // value from here, so this one must exist first.
  AddExtension(impl_->cert, impl_->cert, NID_subject_key_identifier, "hash");
  X509_sign(impl_->cert, impl_->key, EVP_sha256());
  Write(file_, impl_->cert, nullptr);
}

// Defined here because destroying the unique_ptr needs the complete Impl.
ThrowawayAuthority::~ThrowawayAuthority() = default;

ServerCertificate ThrowawayAuthority::Issue(const std::string& file_stem,
                                            const std::vector<std::string>& names, int from_days,
                                            int to_days) const {
  EVP_PKEY* key = NewKey();
  X509* cert = NewCertificate(key, names.empty() ? file_stem : names.front(), from_days, to_days);
  X509_set_issuer_name(cert, X509_get_subject_name(impl_->cert));
  std::string san;
  for (const std::string& n : names) {
    if (!san.empty()) san += ",";
    san += (IsIp(n) ? "IP:" : "DNS:") + n;
  }
  if (!san.empty()) AddExtension(cert, impl_->cert, NID_subject_alt_name, san);
  AddExtension(cert, impl_->cert, NID_basic_constraints, "CA:FALSE");
  AddExtension(cert, impl_->cert, NID_ext_key_usage, "serverAuth");
  AddExtension(cert, impl_->cert, NID_authority_key_identifier, "keyid");
  // Signed with the authority's key, not the certificate's own. An extension added after this
  // would break the signature.
  X509_sign(cert, impl_->key, EVP_sha256());
  ServerCertificate out{dir_ / (file_stem + ".pem"), dir_ / (file_stem + ".key")};
  Write(out.certificate, cert, nullptr);
  Write(out.key, nullptr, key);
  X509_free(cert);
  EVP_PKEY_free(key);
  return out;
}

}  // namespace host
