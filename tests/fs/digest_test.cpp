// The checksums agree with their standards' own test vectors, and with
// themselves when the bytes come in pieces: journals and history names written
// before keep their meaning.
#include <gtest/gtest.h>

#include <string>

#include "fs/Digest.h"

TEST(Digest, MatchesTheStandardsVectors) {
  EXPECT_EQ(digest::ToHex(digest::Sha256Of("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(digest::ToHex(digest::Sha256Of("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(digest::ToHex(digest::Sha256Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // A million bytes fed in pieces that never meet the blocks' boundaries.
  digest::Sha256 pieces;
  const std::string piece(333, 'a');
  std::size_t fed = 0;
  for (; fed + piece.size() <= 1000000; fed += piece.size()) pieces.Update(piece);
  pieces.Update(std::string(1000000 - fed, 'a'));
  EXPECT_EQ(digest::ToHex(pieces.Finish()),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_EQ(digest::Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(digest::Crc32("6789", digest::Crc32("12345")), 0xCBF43926u);
  EXPECT_EQ(digest::Crc32(""), 0u);
}
