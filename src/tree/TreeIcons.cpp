#include "tree/TreeIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <memory>

namespace {

// Draws one SVG picture at exactly the size asked, so the icon stays sharp at any
// scale and device pixel ratio.
class SvgIconEngine : public QIconEngine {
 public:
  explicit SvgIconEngine(QString resource) : resource_(std::move(resource)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    QSvgRenderer renderer(resource_);
    if (mode == QIcon::Disabled) painter->setOpacity(painter->opacity() * 0.45);
    renderer.render(painter, QRectF(rect));
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QIconEngine* clone() const override { return new SvgIconEngine(resource_); }
  QString key() const override { return QStringLiteral("QuillerySvg"); }

 private:
  QString resource_;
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

}  // namespace TreeIcons
