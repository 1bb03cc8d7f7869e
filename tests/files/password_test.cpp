// The stored form of a lock password.
#include "passwordcodec.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordCodec, StoresASaltedHashThatOnlyTheRightPasswordOpens) {
  PasswordCodec codec;
  const QString stored = codec.Encode("SECRET");
  EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$"));
  EXPECT_FALSE(stored.contains("SECRET"));
  EXPECT_TRUE(PasswordCodec::IsStored(stored));
  EXPECT_TRUE(PasswordCodec::Verify("SECRET", stored));
  EXPECT_FALSE(PasswordCodec::Verify("secret", stored));
  EXPECT_FALSE(PasswordCodec::Verify("", stored));

  // The same password again: the same text (a file saved twice stays the
  // same); stored text passes through; reading keeps what was stored.
  EXPECT_EQ(codec.Encode("SECRET"), stored);
  EXPECT_EQ(codec.Encode(stored), stored);
  EXPECT_EQ(codec.Decode(stored), stored);
  // Another document salts afresh.
  PasswordCodec other;
  EXPECT_NE(other.Encode("SECRET"), stored);
}

TEST(PasswordCodec, EmptyAndClearTextLocks) {
  PasswordCodec codec;
  EXPECT_EQ(codec.Encode(""), "");
  EXPECT_EQ(codec.Decode(""), "");
  EXPECT_TRUE(PasswordCodec::Verify("", ""));
  EXPECT_FALSE(PasswordCodec::Verify("X", ""));
  // A password set in this session, not yet saved, and text that only looks
  // like the stored form, are compared as they are.
  EXPECT_TRUE(PasswordCodec::Verify("NEW", "NEW"));
  EXPECT_FALSE(PasswordCodec::Verify("NEW", "NEW "));
  for (const char *odd : {"pbkdf2-sha256$0$AAAA$AAAA", "pbkdf2-sha256$99999999999$AAAA$AAAA",
                          "pbkdf2-sha256$1000$!!$AAAA", "pbkdf2-sha256$1000"}) {
    EXPECT_FALSE(PasswordCodec::IsStored(odd)) << odd;
    EXPECT_TRUE(PasswordCodec::Verify(odd, odd)) << odd;
  }
}

} // namespace
