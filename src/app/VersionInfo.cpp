/*
 * Looks up strings in a version record by backslash-separated paths. GetVersionString turns the
 * record's first translation into a block name, builds a path from it and passes that to
 * QueryString, which splits it with NextName and searches the tables. A failed query gives
 * nullopt, which GetVersionString turns into an empty string.
 */
#include "app/VersionInfo.h"

#include <cstdio>

namespace {

#include "res/version.inc"

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Splits "\A\B\C" into its names; false when it does not start with '\'.
bool NextName(std::string_view& path, std::string_view& name) {
  if (path.empty() || path.front() != '\\') return false;
  path.remove_prefix(1);
  const std::size_t end = path.find('\\');
  // Without a further separator end is npos, and substr takes all that is left.
  name = path.substr(0, end);
  // The separator stays in front of the rest, as the next call requires it: "\A\B" gives "A" and
  // leaves "\B".
  path = end == std::string_view::npos ? std::string_view() : path.substr(end);
  return !name.empty();
}

}  // namespace

const Version::Record& Version::ProgramRecord() { return kProgramRecord; }

std::optional<std::span<const Version::Translation>> Version::QueryTranslations(
    const Record& record, std::string_view subBlock) {
  std::string_view rest = subBlock, first, second;
  // The path must be used up: a third name or a trailing separator makes the query fail.
  if (!NextName(rest, first) || !NextName(rest, second) || !rest.empty()) return std::nullopt;
  if (!EqualsNoCase(first, "VarFileInfo") || !EqualsNoCase(second, "Translation")) return std::nullopt;
  // A returned span therefore has at least one entry, which GetVersionString relies on when it
  // calls front().
  if (record.translations.empty()) return std::nullopt;
  return record.translations;
}

std::optional<std::string> Version::QueryString(const Record& record, std::string_view subBlock) {
  std::string_view rest = subBlock, root, block, key;
  if (!NextName(rest, root) || !NextName(rest, block) || !NextName(rest, key) || !rest.empty()) {
    return std::nullopt;
  }
  if (!EqualsNoCase(root, "StringFileInfo")) return std::nullopt;
  for (const StringTable& table : record.stringTables) {
    if (!EqualsNoCase(table.block, block)) continue;
    for (const StringEntry& entry : table.entries) {
      if (EqualsNoCase(entry.key, key)) return std::string(entry.value);
    }
    // The first table with a matching block decides; a later one of the same name is not searched.
    return std::nullopt;
  }
  return std::nullopt;
}

std::string Version::GetVersionString(const Record& record, std::string_view key) {
  const auto translations = QueryTranslations(record, "\\VarFileInfo\\Translation");
  if (!translations) return std::string();
  const Translation first = translations->front();
  char block[9];
  // Each 16-bit number fills exactly four digits, so eight and the terminator fit: 0x0411 and
  // 0x03a4 give "041103a4".
  std::snprintf(block, sizeof block, "%04x%04x", unsigned(first.language), unsigned(first.codePage));
  std::string path = "\\StringFileInfo\\";
  path += block;
  path += '\\';
  // A key with a backslash in it adds a name to the path, so QueryString finds nothing and the
  // result is empty.
  path += key;
  return QueryString(record, path).value_or(std::string());
}

std::string GetVersionString(std::string_view key) {
  return Version::GetVersionString(Version::ProgramRecord(), key);
}

std::string GetProductName() { return GetVersionString("ProductName"); }
std::string GetProductVersion() { return GetVersionString("ProductVersion"); }
std::string GetLegalCopyright() { return GetVersionString("LegalCopyright"); }
