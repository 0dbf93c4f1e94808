// Password hashes: argon2id, salted, verified only by the password they were made from.
#include "server/password_hash.h"

#include <gtest/gtest.h>

namespace server {
namespace {

TEST(PasswordHash, SaltedArgon2idThatVerifiesOnlyItsPassword) {
  const std::string a = HashPassword("correct horse"), b = HashPassword("correct horse");
  EXPECT_TRUE(a.starts_with("$argon2id$")) << a;
  EXPECT_NE(a, b);  // a salt of its own
  EXPECT_TRUE(VerifyPassword(a, "correct horse"));
  EXPECT_TRUE(VerifyPassword(b, "correct horse"));
  for (const char* wrong : {"correct horsf", "correct hors", "", "Correct horse"}) {
    EXPECT_FALSE(VerifyPassword(a, wrong)) << wrong;
  }
  // A hash of another kind, or none, never verifies.
  EXPECT_FALSE(VerifyPassword("", ""));
  EXPECT_FALSE(VerifyPassword("correct horse", "correct horse"));
  EXPECT_FALSE(VerifyPassword(a.substr(0, a.size() - 4), "correct horse"));
}

TEST(PasswordHash, LengthLimits) {
  EXPECT_NE(PasswordProblem("1234567"), "");
  EXPECT_EQ(PasswordProblem("12345678"), "");
  EXPECT_EQ(PasswordProblem(std::string(1024, 'x')), "");
  EXPECT_NE(PasswordProblem(std::string(1025, 'x')), "");
}

}  // namespace
}  // namespace server
