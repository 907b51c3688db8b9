// The checksums of the journal of unsaved edits against the published test
// vectors of their standards.
#include "note/JournalDigest.h"

#include <gtest/gtest.h>

#include <string>

TEST(JournalDigest, MatchTheirStandards) {
  EXPECT_EQ(journal::ToHex(journal::Sha256Of("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(journal::ToHex(journal::Sha256Of("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(journal::ToHex(journal::Sha256Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // A million bytes fed in pieces that never meet the blocks' boundaries.
  journal::Sha256 pieces;
  const std::string piece(333, 'a');
  std::size_t fed = 0;
  for (; fed + piece.size() <= 1000000; fed += piece.size()) pieces.Update(piece);
  pieces.Update(std::string(1000000 - fed, 'a'));
  EXPECT_EQ(journal::ToHex(pieces.Finish()),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_EQ(journal::Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(journal::Crc32("6789", journal::Crc32("12345")), 0xCBF43926u);
}
