/*
 * Finds a text by binary search in a table fixed at compile time, where the build fails unless the
 * numbers are sorted and unique.
 */
#include "prompts/StringTable.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

struct Entry {
  int id;
  std::string_view text;
};

constexpr Entry kStrings[] = {
#include "strings.inc"
};

constexpr bool ById(const Entry& a, const Entry& b) { return a.id < b.id; }
static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings), ById),
              "res/strings.inc must be sorted by number");
static_assert(std::adjacent_find(std::begin(kStrings), std::end(kStrings),
                                 [](const Entry& a, const Entry& b) { return a.id == b.id; }) ==
                  std::end(kStrings),
              "res/strings.inc must not repeat a number");

}  // namespace

std::string LoadString(int id) {
  const Entry* it = std::lower_bound(std::begin(kStrings), std::end(kStrings), Entry{id, {}}, ById);
  // The search stops at the first number not below id: with only 3 and 7, 5 lands on 7, and 8 on
  // the end, which must not be read.
  if (it == std::end(kStrings) || it->id != id) return {};
  return std::string(it->text);
}
