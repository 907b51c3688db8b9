// The marked links follow every edit as a plain pass over them says, however
// the pending shift is carried; scanning gives character positions.
#include "note/LinkRanges.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Ranges = std::vector<LinkRanges::Range>;

// What an edit does to the ranges, computed plainly over the whole list.
Ranges Apply(const Ranges& ranges, int position, int removed, int added) {
  Ranges next;
  for (auto [s, e] : ranges) {
    if (e <= position) {
    } else if (s >= position + removed) {
      s += added - removed;
      e += added - removed;
    } else {
      if (s >= position) s = position + added;
      e = e > position + removed ? e + added - removed : position;
    }
    if (s < e) next.emplace_back(s, e);
  }
  return next;
}

}  // namespace

TEST(LinkRanges, FollowEditsAsAPlainPassSays) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    LinkRanges links;
    Ranges model;
    for (int i = 0; i < 200; ++i) model.emplace_back(i * 20 + 3, i * 20 + 13);
    links.Merge(model);
    int size = 4000;
    for (int step = 0; step < 500; ++step) {
      // Edits mostly at one place (typing), now and then elsewhere.
      static int at = 0;
      if (step % 25 == 0) at = int(random() % unsigned(size + 1));
      const int removed = random() % 4 == 0 ? int(random() % 30) : 0;
      const int added = random() % 3 == 0 ? 0 : 1 + int(random() % 3);
      const int position = std::min(at, size);
      const int cut = std::min(removed, size - position);
      links.Changed(position, cut, added);
      model = Apply(model, position, cut, added);
      size += added - cut;
      at = position + added;
      ASSERT_EQ(links.All(), model) << "step " << step;
    }
    for (const auto& r : model) {
      EXPECT_EQ(links.Holding(r.first), r);
      EXPECT_EQ(links.Holding(r.second - 1), r);
    }
  }
}

TEST(LinkRanges, MergeAndAddJoinWhatTouches) {
  LinkRanges links;
  links.Merge({{0, 5}, {10, 20}});
  links.Merge({{3, 8}, {30, 40}, {40, 40}});  // an empty range is no link
  EXPECT_EQ(links.All(), (Ranges{{0, 8}, {10, 20}, {30, 40}}));
  links.Add(20, 30);  // touches both neighbours
  EXPECT_EQ(links.All(), (Ranges{{0, 8}, {10, 40}}));
  // Found after all there is, as the marking finds it going through a text:
  // put on the end by the same rules, a shift pending from an edit first.
  links.Changed(0, 0, 2);
  links.Merge({{42, 45}, {44, 47}, {50, 50}, {52, 60}});
  EXPECT_EQ(links.All(), (Ranges{{2, 10}, {12, 42}, {42, 47}, {52, 60}}));
  links.Changed(0, 2, 0);
  EXPECT_EQ(links.Holding(9), (LinkRanges::Range{-1, -1}));
  EXPECT_EQ(links.FirstEndingAfter(8), 1u);
  EXPECT_EQ(links.All().back(), (LinkRanges::Range{50, 58}));
  links.Clear();
  EXPECT_TRUE(links.Empty());
}

TEST(LinkRanges, ScanGivesCharacterPositions) {
  // A line end counts one, a Japanese character one, one outside the BMP two.
  const std::string text = "灯台 http://a.jp/\n\xF0\x9F\x98\x80 mail@b.org";
  EXPECT_EQ(LinkRanges::Scan(text), (Ranges{{3, 15}, {19, 29}}));
}
