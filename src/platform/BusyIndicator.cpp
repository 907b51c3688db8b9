#include "platform/BusyIndicator.h"
#include "platform/QtBytes.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QProgressDialog>
#include <QString>

namespace {
int showDelay = 500;
int windowsShown = 0;
int active = 0;
// Repaint at most this often: handling events after every one of many small
// entries would cost more than the work itself.
constexpr int kPaintInterval = 50;
}  // namespace

BusyIndicator::BusyIndicator(QWidget* window, std::string caption)
    : window_(window), caption_(std::move(caption)) {
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  ++active;
  started_.start();
  lastPaint_.start();
}

BusyIndicator::~BusyIndicator() {
  dialog_.reset();
  QApplication::restoreOverrideCursor();
  --active;
}

void BusyIndicator::Step(std::string_view name) {
  if (!dialog_ && started_.elapsed() >= showDelay) {
    dialog_ = std::make_unique<QProgressDialog>(window_);
    dialog_->setWindowTitle(qtbytes::FromUtf8(caption_));
    dialog_->setCancelButton(nullptr);  // a delete or copy under way is not broken off
    dialog_->setRange(0, 0);            // the number of entries is not known beforehand
    dialog_->setMinimumDuration(0);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->show();
    ++windowsShown;
    lastPaint_.invalidate();
  }
  if (lastPaint_.isValid() && lastPaint_.elapsed() < kPaintInterval) return;
  if (dialog_) dialog_->setLabelText(qtbytes::FromPath(name));
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  lastPaint_.start();
}

int BusyIndicator::SetShowDelay(int milliseconds) {
  const int previous = showDelay;
  showDelay = milliseconds;
  return previous;
}

int BusyIndicator::WindowsShown() { return windowsShown; }

bool BusyIndicator::Active() { return active > 0; }
