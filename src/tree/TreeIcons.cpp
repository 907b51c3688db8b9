#include "tree/TreeIcons.h"

#include <QHash>
#include <QIconEngine>
#include <QPainterPath>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <algorithm>
#include <memory>

namespace {

// Draws one SVG picture at exactly the size asked, so the icon stays sharp at any
// scale and device pixel ratio. Each size and mode is rendered once and kept: a
// tree paints the same few pictures on every row, and reading and drawing the
// SVG each time cost more than the rest of the row.
class SvgIconEngine : public QIconEngine {
 public:
  explicit SvgIconEngine(QString resource) : resource_(std::move(resource)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1.0;
    painter->drawPixmap(rect, Rendered(rect.size(), ratio, mode));
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    return Rendered(size, 1.0, mode);
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QIconEngine* clone() const override { return new SvgIconEngine(resource_); }
  QString key() const override { return QStringLiteral("QuillerySvg"); }

 private:
  // Kept in Qt's pixmap cache, shared by every tree of the program (the
  // selection dialogs make trees of their own).
  QPixmap Rendered(const QSize& size, qreal ratio, QIcon::Mode mode) {
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    const QString key = QStringLiteral("quillery-tree:%1:%2x%3@%4:%5")
                            .arg(resource_)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(ratio)
                            .arg(int(mode));
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
      if (!renderer_) renderer_ = std::make_unique<QSvgRenderer>(resource_);
      pixmap = QPixmap(pixels);
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      painter.setRenderHint(QPainter::Antialiasing);
      renderer_->render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
      if (mode == QIcon::Disabled) {
        // Faded after drawing: the picture's own opacities would override a
        // painter opacity set before.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(pixmap.rect(), QColor(0, 0, 0, 115));
      }
      painter.end();
      pixmap.setDevicePixelRatio(ratio);
      QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
  }

  QString resource_;
  std::unique_ptr<QSvgRenderer> renderer_;
};

// A picture with the link mark drawn over its lower left quarter: a white
// square with a dark frame and an arrow leaving it, as file managers mark links.
class LinkMarkEngine : public QIconEngine {
 public:
  explicit LinkMarkEngine(QIcon base) : base_(std::move(base)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    base_.paint(painter, rect, Qt::AlignCenter, mode, state);
    const qreal side = std::max<qreal>(6, rect.width() * 0.55);
    const QRectF mark(rect.left(), rect.bottom() + 1 - side, side, side);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(40, 40, 40), std::max<qreal>(1, side / 8)));
    painter->setBrush(Qt::white);
    painter->drawRect(mark.adjusted(0.5, 0.5, -0.5, -0.5));
    const qreal m = side / 4;
    QPainterPath arrow;
    arrow.moveTo(mark.left() + m, mark.bottom() - m);
    arrow.quadTo(mark.left() + m, mark.top() + m, mark.right() - m, mark.top() + m);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(arrow);
    painter->drawLine(QPointF(mark.right() - m, mark.top() + m),
                      QPointF(mark.right() - m * 2, mark.top() + m / 2));
    painter->drawLine(QPointF(mark.right() - m, mark.top() + m),
                      QPointF(mark.right() - m * 2, mark.top() + m * 1.5));
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, pixmap.rect(), mode, state);
    return pixmap;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QIconEngine* clone() const override { return new LinkMarkEngine(base_); }
  QString key() const override { return QStringLiteral("QuilleryLinkMark"); }

 private:
  QIcon base_;
};

QIcon SvgIcon(const char* name) {
  return QIcon(new SvgIconEngine(QStringLiteral(":/tree/") + QLatin1String(name)));
}

}  // namespace

namespace TreeIcons {

QList<QIcon> ImageList() {
  return {SvgIcon("folder-closed.svg"), SvgIcon("folder-open.svg"), SvgIcon("book-closed.svg"),
          SvgIcon("book-open.svg")};
}

QIcon WithLinkMark(const QIcon& base) {
  // One marked icon for each picture, made once.
  static QHash<qint64, QIcon> marked;
  auto it = marked.find(base.cacheKey());
  if (it == marked.end()) it = marked.insert(base.cacheKey(), QIcon(new LinkMarkEngine(base)));
  return *it;
}

}  // namespace TreeIcons
