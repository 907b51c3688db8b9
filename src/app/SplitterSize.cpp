/*
 * Keeps its state in dynamic properties on the splitter, so the functions hold none. On a visible
 * splitter with room a size is set at once; otherwise it waits in a property until an event filter
 * sees a Show or Resize with both conditions met. Until then reads return the waiting size.
 */
#include "app/SplitterSize.h"

#include <QEvent>
#include <QSplitter>
#include <QVariant>
#include <algorithm>

namespace {

constexpr const char* kPendingProperty = "quilleryPendingFirst";
constexpr const char* kFilterProperty = "quilleryPendingFilter";
constexpr int kMinimumPane = 10;

// The room the panes share: the splitter's own length less its handles.
int Extent(const QSplitter* splitter) {
  const int length =
      splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
  return std::max(length - splitter->handleWidth() * (splitter->count() - 1), 0);
}

void Apply(QSplitter* splitter, int first) {
  const int total = Extent(splitter);
  // The second pane keeps its minimum: with total 200, a first of 250 becomes 190 and leaves 10.
  first = std::min(first, std::max(total - kMinimumPane, 0));
  splitter->setSizes({first, total - first});
}

// Applies a pending first-pane size when the splitter gets its real size.
class PendingSizeFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
      auto* splitter = static_cast<QSplitter*>(watched);
      const QVariant pending = splitter->property(kPendingProperty);
      if (pending.isValid() && Extent(splitter) > 0 && splitter->isVisible()) {
        // Cleared so that later resizes do not undo the user's dragging.
        splitter->setProperty(kPendingProperty, QVariant());
        Apply(splitter, pending.toInt());
      }
    }
    return false;
  }
};

}  // namespace

int SplitterSize::First(const QSplitter* splitter) {
  const QVariant pending = splitter->property(kPendingProperty);
  if (pending.isValid()) return pending.toInt();
  const QList<int> sizes = splitter->sizes();
  return sizes.isEmpty() ? 0 : sizes.front();
}

void SplitterSize::SetFirst(QSplitter* splitter, int size) {
  size = std::max(size, kMinimumPane);
  if (splitter->isVisible() && Extent(splitter) > 0) {
    // Drops an older waiting size, which First would otherwise still return.
    splitter->setProperty(kPendingProperty, QVariant());
    Apply(splitter, size);
    return;
  }
  // One filter per splitter, owned by it, however often a size is set before showing.
  if (!splitter->property(kFilterProperty).toBool()) {
    splitter->setProperty(kFilterProperty, true);
    splitter->installEventFilter(new PendingSizeFilter(splitter));
  }
  splitter->setProperty(kPendingProperty, size);
}
