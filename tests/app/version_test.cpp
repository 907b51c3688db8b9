/*
 * Checks the version lookup against the program's own record and against small hand-built records.
 * A lookup by name takes the record's first translation, turns it into the eight-hex-digit key of
 * a string table and reads the named string there. The query functions report a miss as an empty
 * optional, while the lookups by name turn that miss into an empty string, so the tests check both
 * layers.
 */
#include "app/VersionInfo.h"

#include <gtest/gtest.h>

namespace {

using Version::Record;
using Version::StringEntry;
using Version::StringTable;
using Version::Translation;

TEST(VersionRecord, ProgramRecordHasTheReleaseValues) {
  EXPECT_EQ(GetProductName(), "Quillery");
  EXPECT_EQ(GetProductVersion(), "1.0.4.0");
  EXPECT_EQ(GetVersionString("FileVersion"), "1.0.4.0");
  EXPECT_EQ(GetVersionString("FileDescription"), "Quillery");
  EXPECT_EQ(GetVersionString("InternalName"), "Quillery.EXE");
  EXPECT_EQ(GetVersionString("OriginalFilename"), "Quillery.EXE");
  EXPECT_FALSE(GetLegalCopyright().empty());
  EXPECT_EQ(GetLegalCopyright(), GetVersionString("LegalCopyright"));
  const Record& record = Version::ProgramRecord();
  EXPECT_EQ(record.fileVersion[0], 1);
  EXPECT_EQ(record.fileVersion[1], 0);
  EXPECT_EQ(record.fileVersion[2], 4);
  EXPECT_EQ(record.fileVersion[3], 0);
}

TEST(VersionRecord, ProgramRecordIsJapaneseInCodePage932) {
  // The numbers here and the key in the path below must agree: language 0x0411 and code page
  // 0x03A4 (932 decimal) join to "041103a4".
  const auto translations = Version::QueryTranslations(Version::ProgramRecord(), "\\VarFileInfo\\Translation");
  ASSERT_TRUE(translations.has_value());
  ASSERT_EQ(translations->size(), 1u);
  EXPECT_EQ(translations->front().language, 0x0411);
  EXPECT_EQ(translations->front().codePage, 0x03A4);
  // The path the lookup builds for ProductName.
  EXPECT_EQ(Version::QueryString(Version::ProgramRecord(), "\\StringFileInfo\\041103a4\\ProductName"),
            "Quillery");
}

TEST(VersionRecord, MissingKeysAndMalformedPathsGiveNothing) {
  EXPECT_EQ(GetVersionString("Comments"), "");
  EXPECT_EQ(GetVersionString(""), "");
  // A backslash in a name adds one more level to the path, below a string that has no children.
  EXPECT_EQ(GetVersionString("ProductName\\x"), "");
  const Record& record = Version::ProgramRecord();
  // Each path breaks one thing, such as the leading backslash, the table key or the end. The last
  // is well formed but names the translations, which are no string.
  for (const char* path : {"", "\\", "StringFileInfo\\041103a4\\ProductName",
                           "\\StringFileInfo\\041103a4", "\\StringFileInfo\\04090000\\ProductName",
                           "\\StringFileInfo\\041103a4\\ProductName\\", "\\VarFileInfo\\Translation"}) {
    EXPECT_FALSE(Version::QueryString(record, path).has_value()) << path;
  }
  EXPECT_FALSE(Version::QueryTranslations(record, "\\VarFileInfo").has_value());
}

TEST(VersionRecord, NamesMatchWithoutRegardToCase) {
  EXPECT_EQ(GetVersionString("productname"), "Quillery");
  EXPECT_EQ(Version::QueryString(Version::ProgramRecord(), "\\stringfileinfo\\041103A4\\PRODUCTVERSION"),
            "1.0.4.0");
}

// Another record: two string tables, the first translation names the one that
// does not exist.
constexpr StringEntry kEnglish[] = {{"ProductName", "Other"}, {"LegalCopyright", "(c) other"}};
// Lacks LegalCopyright on purpose, so that a fallback to the English table would show.
constexpr StringEntry kGerman[] = {{"ProductName", "Anderes"}};
constexpr StringTable kTables[] = {{"040904b0", kEnglish}, {"04070000", kGerman}};

TEST(VersionRecord, OnlyTheFirstTranslationIsRead) {
  // 0x0407 and 0x0000 give "04070000", the second table, so the choice follows the translation and
  // not the order of the tables.
  constexpr Translation firstIsGerman[] = {{0x0407, 0x0000}, {0x0409, 0x04b0}};
  const Record german{{1, 0, 0, 0}, {1, 0, 0, 0}, firstIsGerman, kTables};
  EXPECT_EQ(Version::GetVersionString(german, "ProductName"), "Anderes");
  // The German table has no copyright; the English one is not consulted.
  EXPECT_EQ(Version::GetVersionString(german, "LegalCopyright"), "");

  // "041103a4" matches no table. The second translation would lead to "040904b0", which has both
  // strings, yet the result stays empty.
  constexpr Translation firstHasNoTable[] = {{0x0411, 0x03a4}, {0x0409, 0x04b0}};
  const Record orphan{{1, 0, 0, 0}, {1, 0, 0, 0}, firstHasNoTable, kTables};
  EXPECT_EQ(Version::GetVersionString(orphan, "ProductName"), "");
  EXPECT_EQ(Version::GetVersionString(orphan, "LegalCopyright"), "");
}

TEST(VersionRecord, NoTranslationEntryGivesEmptyStrings) {
  const Record noTranslation{{1, 0, 0, 0}, {1, 0, 0, 0}, {}, kTables};
  EXPECT_FALSE(Version::QueryTranslations(noTranslation, "\\VarFileInfo\\Translation").has_value());
  EXPECT_EQ(Version::GetVersionString(noTranslation, "ProductName"), "");
}

}  // namespace
