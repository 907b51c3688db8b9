// Links in a text box: marking a whole note, and what one key press costs in a
// note whose links are shown, small and large.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <memory>
#include <string>

#include "text/CQLTextBox.h"

namespace {

// Lines of 100 bytes, each with one address: a link every 100 bytes.
QString NoteText(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 100);
  for (int i = 0; text.size() < bytes; ++i) {
    std::string line = "note " + std::to_string(i) + " see http://example.com/p/" +
                       std::to_string(i) + " and then some words";
    line.resize(99, '.');
    text += line;
    text += '\n';
  }
  return QString::fromStdString(text);
}

std::unique_ptr<CQLTextBox> ShownBox(std::size_t bytes) {
  auto box = std::make_unique<CQLTextBox>();
  box->resize(800, 600);
  box->show();
  box->setPlainText(NoteText(bytes));
  box->ShowLinks(true);
  QApplication::processEvents();
  return box;
}

void BM_MarkLinks(benchmark::State& state) {
  auto box = ShownBox(std::size_t(state.range(0)));
  const auto links = box->LinkRanges().size();
  for (auto _ : state) {
    state.PauseTiming();
    box->UnmarkLinks();
    state.ResumeTiming();
    box->MarkLinks();
  }
  if (box->LinkRanges().size() != links) state.SkipWithError("marks differ between runs");
  state.counters["links"] = double(links);
  state.counters["per_link"] =
      benchmark::Counter(double(links) * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MarkLinks)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);

// One key typed near the start (every later mark moves) and the repaint that
// follows (one round: one key); a Backspace each second round keeps the
// note's size.
void BM_KeyPress(benchmark::State& state) {
  auto box = ShownBox(std::size_t(state.range(0)));
  if (state.range(1) == 0) box->ShowLinks(false);
  QTextCursor c(box->document());
  c.setPosition(3);
  box->setTextCursor(c);
  box->setFocus();
  bool typed = false;
  for (auto _ : state) {
    QTest::keyClick(box.get(), typed ? Qt::Key_Backspace : Qt::Key_A);
    QApplication::processEvents();
    typed = !typed;
  }
  state.counters["links"] = double(box->LinkRanges().size());
}
// Second argument: links shown (1) or not (0), for the baseline.
BENCHMARK(BM_KeyPress)
    ->Args({1'000, 1})
    ->Args({10'000'000, 1})
    ->Args({1'000, 0})
    ->Args({10'000'000, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
