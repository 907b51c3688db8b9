#pragma once
// Sizes of a two-pane splitter that hold before the splitter is first laid out:
// the wanted size of the first pane is kept until the splitter has its real
// extent, then applied once.
class QSplitter;

namespace SplitterSize {
int First(const QSplitter* splitter);
void SetFirst(QSplitter* splitter, int size);
}  // namespace SplitterSize
