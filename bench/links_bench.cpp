// Finding links and mapping them to character positions over large texts, with
// one link in every 100 bytes. The cost per link must stay flat as the text grows.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "links/LinkScanner.h"

namespace {

constexpr std::size_t kBlock = 100;

// One 100-byte block: Japanese prose, padding, one link, a line end. The kinds
// and line ends rotate so the scan meets every recogniser and both CR LF and LF.
std::string MakeText(std::size_t size, PathStyle style) {
  const bool win = style == PathStyle::Windows;
  // "日本語のメモです。" in the flavour's code page.
  const std::string prose = win ? "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x81\x83\x82\x82\xc5\x82\xb7\x81\x42"
                                : "日本語のメモです。";
  const std::array<std::string, 4> links = {
      "http://example.com/a/b?x=1#top",
      win ? std::string("..\\notes\\memo.txt") : std::string("../notes/memo.txt"),
      "someone@example.co.jp",
      win ? std::string("C:\\Users\\me\\\x93\xfa\x96\x7b.txt") : std::string("/home/me/日本.txt"),
  };
  std::string text;
  text.reserve(size + kBlock);
  for (std::size_t n = 0; text.size() < size; ++n) {
    const std::string& link = links[n % links.size()];
    const std::string end = (n % 3 == 2) ? "\n" : "\r\n";
    std::string block = prose + " see";
    block.append(kBlock - block.size() - link.size() - end.size() - 1, ' ');
    block += ' ';
    block += link;
    block += end;
    text += block;
  }
  return text;
}

void BM_ScanAndMap(benchmark::State& state, PathStyle style) {
  const std::string text = MakeText(static_cast<std::size_t>(state.range(0)), style);
  std::size_t links = 0;
  std::vector<std::size_t> offsets;
  for (auto _ : state) {
    const auto spans = links::ScanLinks(text, style);
    offsets.clear();
    for (const auto& s : spans) {
      offsets.push_back(s.begin);
      offsets.push_back(s.end);
    }
    auto positions = links::ToCharPositions(text, offsets, style);
    benchmark::DoNotOptimize(positions.data());
    links = spans.size();
  }
  if (links != text.size() / kBlock) state.SkipWithError("unexpected number of links");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["links"] = static_cast<double>(links);
  // Seconds per link (shown in the time unit chosen by the library).
  state.counters["per_link"] = benchmark::Counter(
      static_cast<double>(links), benchmark::Counter::kIsIterationInvariantRate |
                                      benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_ScanAndMap, windows, PathStyle::Windows)
    ->Arg(100 << 10)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanAndMap, posix, PathStyle::Posix)
    ->Arg(100 << 10)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
