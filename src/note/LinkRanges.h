#pragma once
// The links marked in a note's text: character ranges [start, end) of the box
// (UTF-16 units, a line end counting one), sorted and not overlapping. They
// follow every edit of the text; a shift of all the ranges behind an edit is
// kept pending while the edits stay at one place, so typing costs no pass over
// a list of a hundred thousand links. Plain C++.
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "fs/PathStyle.h"

class LinkRanges {
 public:
  using Range = std::pair<int, int>;

  // The links of a text (UTF-8, line ends as the box counts them: one unit
  // each) as character ranges.
  static std::vector<Range> Scan(std::string_view text, PathStyle style = PathStyle::Native);

  bool Empty() const { return ranges_.empty(); }
  std::size_t Size() const { return ranges_.size(); }
  void Clear();
  // Adds ranges found (sorted); ranges already there stay, so an edited link
  // keeps its mark until a refresh. Overlapping ranges become one.
  void Merge(const std::vector<Range>& found);
  // Marks [start, end) as one link, joined with the ranges it touches.
  void Add(int start, int end);
  // The text changed at position: removed units gone, added units new. A
  // range before stays, one behind moves, one across the removed text keeps
  // what lies outside it (and grows with text typed inside it).
  void Changed(int position, int removed, int added);

  Range At(std::size_t i) const;  // i < Size()
  // The first range that ends after p (Size() when none).
  std::size_t FirstEndingAfter(int p) const;
  // The range holding p, or (-1, -1).
  Range Holding(int p) const;
  std::vector<Range> All() const;

 private:
  std::size_t FirstStartingAtOrAfter(int p) const;
  void Settle();  // carries out the pending shift

  std::vector<Range> ranges_;
  std::size_t shiftFrom_ = 0;  // ranges from this index on are stored shiftDelta_ too early
  int shiftDelta_ = 0;
};
