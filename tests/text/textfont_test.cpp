/*
 * Checks the default CharFormat, its round trip through a section of a settings file, and what
 * reading makes of unusual stored values. The tests that touch a file use a TempDir of their own,
 * so none depends on another.
 */
#include "text/TextFont.h"

#include <gtest/gtest.h>

#include "platform/Profile.h"
#include "support/TempDir.h"

TEST(TextFont, DefaultIsTwelvePointShiftJisGothic) {
  CharFormat f = TextFont::DefaultFormat();
  EXPECT_EQ(f.mask, 0xF800000Fu);
  // Twelve points counted in twentieths of a point: 12 x 20 = 240.
  EXPECT_EQ(f.height, 240);
  EXPECT_EQ(f.charSet, 128);
  EXPECT_EQ(f.textColor, 0u);
  EXPECT_EQ(f.faceName, "ＭＳ Ｐゴシック");
}

TEST(TextFont, RedBoldIsWrittenAsNumbersAndReadBack) {
  TempDir dir;
  const std::string ini = dir / "Quillery.qli";
  CharFormat f;
  f.effects = CharFormat::Bold;
  f.textColor = 0x0000FF;  // red, 0x00BBGGRR
  f.height = 200;
  f.charSet = 128;
  f.pitchAndFamily = 0x31;
  f.faceName = "Noto Sans";
  textfont::Write(f, ini, "Font");
  EXPECT_EQ(Profile::GetPrivateProfileString("Font", "Effects", "", 64, ini), "1");
  // Numbers are stored in decimal: 0x0000FF becomes 255, and 0x31 below becomes 3 x 16 + 1 = 49.
  EXPECT_EQ(Profile::GetPrivateProfileString("Font", "TextColor", "", 64, ini), "255");
  EXPECT_EQ(Profile::GetPrivateProfileString("Font", "PitchAndFamily", "", 64, ini), "49");
  // Keys in their fixed order.
  const std::string file = TempDir::Read(ini);
  std::size_t at = 0;
  for (const char* key : {"Effects=", "Height=200", "TextColor=", "CharSet=128",
                          "PitchAndFamily=", "FaceName=Noto Sans"}) {
    // Each search starts at the previous key's position, so a key written too early is not found
    // and the assertion names it.
    std::size_t found = file.find(key, at);
    ASSERT_NE(found, std::string::npos) << key;
    at = found;
  }
  EXPECT_EQ(textfont::Read(ini, "Font"), f);
}

TEST(TextFont, AnEmptyFaceNameGivesTheDefaultFont) {
  TempDir dir;
  const std::string ini = dir.Write("s.qli",
                                    "[Font]\nEffects=3\nHeight=400\nTextColor=255\nCharSet=0\n"
                                    "PitchAndFamily=2\nFaceName=\n");
  // The other stored values are dropped along with the empty name: Height=400 does not survive. A
  // missing file gives the same default.
  EXPECT_EQ(textfont::Read(ini, "Font"), TextFont::DefaultFormat());
  EXPECT_EQ(textfont::Read(dir / "missing.qli", "Font"), TextFont::DefaultFormat());
}

TEST(TextFont, StoredValuesAreTakenAsTheyStand) {
  TempDir dir;
  // Height 0 stays 0: only an empty face name brings in the default font.
  // The bytes keep only their low byte.
  const std::string ini =
      dir.Write("s.qli", "[font]\nheight=0\ncharset=384\nPitchAndFamily=-1\nFaceName=Serif\n");
  // The section and keys are stored in other letter case than they are asked for, so this also
  // checks that case is ignored.
  CharFormat f = textfont::Read(ini, "Font");
  EXPECT_EQ(f.height, 0);
  // 384 is 0x180, whose low byte 0x80 is 128; in the same way -1 ends in 0xFF, which is 255.
  EXPECT_EQ(f.charSet, 128);
  EXPECT_EQ(f.pitchAndFamily, 255);
  EXPECT_EQ(f.faceName, "Serif");
}

TEST(TextFont, FaceNamesAreCutTo31BytesOnACharacterBoundary) {
  TempDir dir;
  const std::string ascii(40, 'x');
  // Ten three-byte characters and a letter: the cut at 31 bytes falls inside
  // the eleventh character, which is dropped whole.
  const std::string japanese = "あいうえおかきくけこa";
  const std::string ini = dir.Write("s.qli", "[A]\nFaceName=" + ascii + "\n[B]\nFaceName=x" +
                                                 japanese + "\n");
  EXPECT_EQ(textfont::Read(ini, "A").faceName, std::string(31, 'x'));
  // The x and ten three-byte characters take 1 + 10 x 3 = 31 bytes and just fit; the letter after
  // them would be byte 32.
  EXPECT_EQ(textfont::Read(ini, "B").faceName, "xあいうえおかきくけこ");
  // Here the eleventh character would take bytes 32 to 34, so none of it is kept.
  EXPECT_EQ(textfont::CutFaceName("x" + std::string("あいうえおかきくけこさ")), "xあいうえおかきくけこ");
}
