#include "server/password_hash.h"

#include <sodium.h>

#include "platform/core/exceptions.h"

namespace server {
namespace {

void StartSodium() {
  if (sodium_init() < 0) throw platform::Exception("The password library cannot start");
}

}  // namespace

std::string PasswordProblem(std::string_view password) {
  if (password.size() < kMinPasswordLength) {
    return "a password needs at least " + std::to_string(kMinPasswordLength) + " characters";
  }
  if (password.size() > kMaxPasswordLength) {
    return "a password has at most " + std::to_string(kMaxPasswordLength) + " characters";
  }
  return "";
}

std::string HashPassword(std::string_view password) {
  StartSodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw platform::Exception("Not enough memory to hash the password");
  }
  return out;
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
  StartSodium();
  return hash.starts_with("$argon2id$") &&
         crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace server
