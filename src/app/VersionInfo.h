#pragma once
// The program's version record and the lookup that reads it. The record is
// compiled into the program (its values in res/version.inc) and read the way a
// version resource is: take the first entry of "\VarFileInfo\Translation" (a
// language and a code page), then query
// "\StringFileInfo\<language><code page>\<key>" with both as four lower-case
// hexadecimal digits. Plain C++, no Qt.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Version {

struct Translation {
  std::uint16_t language;
  std::uint16_t codePage;
};

struct StringEntry {
  const char* key;
  const char* value;
};

// One string table, named by its block ("041103a4").
struct StringTable {
  const char* block;
  std::span<const StringEntry> entries;
};

struct Record {
  std::uint16_t fileVersion[4];
  std::uint16_t productVersion[4];
  std::span<const Translation> translations;
  std::span<const StringTable> stringTables;
};

// The program's own record.
const Record& ProgramRecord();

// Sub-block queries on a record. Block and key names match without regard to
// ASCII case, as version resources do. A path that names nothing gives nullopt.
std::optional<std::span<const Translation>> QueryTranslations(const Record& record,
                                                              std::string_view subBlock);
std::optional<std::string> QueryString(const Record& record, std::string_view subBlock);

// The value of `key` in the record's string table for its first translation;
// empty when the record has no translation or that table lacks the key.
std::string GetVersionString(const Record& record, std::string_view key);

}  // namespace Version

// The same on the program's own record.
std::string GetVersionString(std::string_view key);
std::string GetProductName();
std::string GetProductVersion();
std::string GetLegalCopyright();
