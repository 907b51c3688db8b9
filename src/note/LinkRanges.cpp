/*
 * Keeps the character ranges of links in a text, in order and half-open, and moves them along as
 * the text is edited. Scan turns text into ranges, and Merge and Add bring ranges into the list.
 * Changed trims those an edit touches but only notes the shift for those after it, as an index and
 * a delta. Readers therefore go through At, which adds that shift, while Merge and Add call Settle
 * first to write it into the entries.
 */
#include "note/LinkRanges.h"

#include <algorithm>
#include <iterator>

#include "links/LinkScanner.h"

std::vector<LinkRanges::Range> LinkRanges::Scan(std::string_view text, PathStyle style) {
  const auto spans = links::ScanLinks(text, style);
  std::vector<std::size_t> offsets;
  offsets.reserve(spans.size() * 2);
  for (const auto& s : spans) {
    // Begin and end alternate, so the positions are read back in pairs below.
    offsets.push_back(s.begin);
    offsets.push_back(s.end);
  }
  // Byte offsets to character positions in one pass.
  const auto positions = links::ToCharPositions(text, offsets, style);
  std::vector<Range> found;
  found.reserve(spans.size());
  for (std::size_t i = 0; i + 1 < positions.size(); i += 2)
    found.emplace_back(int(positions[i]), int(positions[i + 1]));
  return found;
}

void LinkRanges::Clear() {
  ranges_.clear();
  shiftFrom_ = 0;
  shiftDelta_ = 0;
}

// Both lists must be in ascending order. Empty ranges are dropped and overlapping ones joined, but
// ranges that only touch stay apart.
void LinkRanges::Merge(const std::vector<Range>& found) {
  Settle();
  const auto append = [this](const Range& r) {
    if (r.first >= r.second) return;
    if (!ranges_.empty() && r.first < ranges_.back().second)
      ranges_.back().second = std::max(ranges_.back().second, r.second);
    else
      ranges_.push_back(r);
  };
  // The marking goes through a text from its start: what a slice finds lies
  // after the ranges there, and goes on the end without a pass over them.
  if (found.empty() || ranges_.empty() || found.front().first >= ranges_.back().second) {
    for (const Range& r : found) append(r);
    return;
  }
  std::vector<Range> merged;
  merged.reserve(found.size() + ranges_.size());
  std::merge(ranges_.begin(), ranges_.end(), found.begin(), found.end(), std::back_inserter(merged));
  ranges_.clear();
  for (const Range& r : merged) append(r);
}

// Unlike Merge, this also joins ranges that only touch: adding 5 to 8 to {1, 5} and {8, 9} leaves
// {1, 9}.
void LinkRanges::Add(int start, int end) {
  if (start >= end) return;
  Settle();
  auto at = std::lower_bound(ranges_.begin(), ranges_.end(), start,
                             [](const Range& r, int p) { return r.second < p; });
  int s = start, e = end;
  auto last = at;
  while (last != ranges_.end() && last->first <= e) {
    s = std::min(s, last->first);
    e = std::max(e, last->second);
    ++last;
  }
  at = ranges_.erase(at, last);
  ranges_.insert(at, {s, e});
}

void LinkRanges::Changed(int position, int removed, int added) {
  if (ranges_.empty()) return;
  const int cutEnd = position + removed;
  const int delta = added - removed;
  const std::size_t k = FirstEndingAfter(position);
  std::size_t m = FirstStartingAtOrAfter(cutEnd);
  // Only one shift can be pending. Repeated edits before the same range just add to the delta,
  // without a pass over the rest.
  if (shiftDelta_ != 0 && shiftFrom_ != m) Settle();
  std::size_t out = k;
  for (std::size_t i = k; i < m; ++i) {  // not shifted: all below shiftFrom_
    int s = ranges_[i].first, e = ranges_[i].second;
    // With {10, 20}, replacing 2 characters at 15 by 3 gives {10, 21}; removing 12 to 25 leaves
    // {10, 12}. A range wholly inside the cut ends up with no length and is dropped.
    if (s >= position) s = position + added;
    e = e > cutEnd ? e + delta : position;
    if (s < e) ranges_[out++] = {s, e};
  }
  if (out != m) {
    ranges_.erase(ranges_.begin() + std::ptrdiff_t(out), ranges_.begin() + std::ptrdiff_t(m));
    m = out;
  }
  shiftFrom_ = m;
  shiftDelta_ += delta;
}

LinkRanges::Range LinkRanges::At(std::size_t i) const {
  Range r = ranges_[i];
  if (i >= shiftFrom_) {
    r.first += shiftDelta_;
    r.second += shiftDelta_;
  }
  return r;
}

std::size_t LinkRanges::FirstEndingAfter(int p) const {
  std::size_t lo = 0, hi = ranges_.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (At(mid).second <= p)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

std::size_t LinkRanges::FirstStartingAtOrAfter(int p) const {
  std::size_t lo = 0, hi = ranges_.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (At(mid).first < p)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The end is exclusive: {3, 7} holds 3 but not 7. {-1, -1} means no range holds p.
LinkRanges::Range LinkRanges::Holding(int p) const {
  const std::size_t i = FirstEndingAfter(p);
  if (i < ranges_.size() && At(i).first <= p) return At(i);
  return {-1, -1};
}

std::vector<LinkRanges::Range> LinkRanges::All() const {
  std::vector<Range> out;
  out.reserve(ranges_.size());
  for (std::size_t i = 0; i < ranges_.size(); ++i) out.push_back(At(i));
  return out;
}

// shiftFrom_ may stay stale, since a zero delta makes it harmless.
void LinkRanges::Settle() {
  if (shiftDelta_ != 0)
    for (std::size_t i = shiftFrom_; i < ranges_.size(); ++i) {
      ranges_[i].first += shiftDelta_;
      ranges_[i].second += shiftDelta_;
    }
  shiftDelta_ = 0;
}
