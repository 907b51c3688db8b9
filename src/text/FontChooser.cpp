/*
 * Translates between CharFormat and Qt's QFont and QColor, and builds the font dialog on those
 * translations. The constructor loads a format into the embedded font chooser and the colour list;
 * Format reads both widgets back into a new CharFormat. Colours travel as packed integers in the
 * list's item data, which is both what a colour is looked up by and what is read back.
 */
#include "text/FontChooser.h"
#include "platform/AccessibleNames.h"
#include "platform/QtBytes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>
#include <cmath>

namespace {

// colorRef has red in its low byte: 赤 is 0x0000FF and 青 is 0xFF0000. name is UTF-8.
struct NamedColour {
  const char* name;
  std::uint32_t colorRef;
};
// The sixteen basic colours, as a font dialog of the desktop offers them.
constexpr NamedColour kColours[] = {
    {"黒", 0x000000},   {"マルーン", 0x000080}, {"緑", 0x008000},   {"オリーブ", 0x008080},
    {"紺", 0x800000},   {"紫", 0x800080},       {"青緑", 0x808000}, {"灰色", 0x808080},
    {"銀", 0xC0C0C0},   {"赤", 0x0000FF},       {"ライム", 0x00FF00}, {"黄", 0x00FFFF},
    {"青", 0xFF0000},   {"赤紫", 0xFF00FF},     {"水色", 0xFFFF00}, {"白", 0xFFFFFF},
};

// Pitch in the low bits (1 fixed, 2 variable), family in the high bits.
constexpr std::uint8_t kFixedPitch = 1, kVariablePitch = 2;
constexpr std::uint8_t kRoman = 0x10, kSwiss = 0x20, kModern = 0x30, kScript = 0x40,
                       kDecorative = 0x50;
constexpr std::uint8_t kShiftJisCharSet = 128, kAnsiCharSet = 0;

}  // namespace

namespace fontconv {

QColor ToQColor(std::uint32_t c) {
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The inverse of ToQColor, with alpha dropped. Red 0, green 128 and blue 128 give 0x808000, the 青緑
// of the list.
std::uint32_t ToColorRef(const QColor& color) {
  return std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8) |
         (std::uint32_t(color.blue()) << 16);
}

// The height counts twentieths of a point: 210 becomes 10.5 pt.
QFont ToQFont(const CharFormat& f) {
  QFont font;
  font.setFamilies({qtbytes::FromUtf8(f.faceName)});
  // A height of 0 or less is left to the widget's own size.
  if (f.height > 0) font.setPointSizeF(f.height / 20.0);
  font.setBold(f.effects & CharFormat::Bold);
  font.setItalic(f.effects & CharFormat::Italic);
  font.setUnderline(f.effects & CharFormat::Underline);
  font.setStrikeOut(f.effects & CharFormat::StrikeOut);
  // The hint matters to Qt when the named face is not installed. A value of 0x31 (modern, fixed
  // pitch) is masked to 0x30, so a monospaced substitute is sought; a family not listed here sets
  // no hint.
  switch (f.pitchAndFamily & 0xF0) {
    case kRoman: font.setStyleHint(QFont::Serif); break;
    case kSwiss: font.setStyleHint(QFont::SansSerif); break;
    case kModern: font.setStyleHint(QFont::Monospace); break;
    case kScript: font.setStyleHint(QFont::Cursive); break;
    case kDecorative: font.setStyleHint(QFont::Fantasy); break;
    default: break;
  }
  if ((f.pitchAndFamily & 0x03) == kFixedPitch) font.setFixedPitch(true);
  return font;
}

CharFormat FromQFont(const QFont& font, const QColor& color) {
  CharFormat f;
  f.mask = CharFormat::kMask;
  f.offset = 0;
  f.faceName = textfont::CutFaceName(qtbytes::ToUtf8(font.family()));
  // Rounded, not cut, so that a product just short of a whole number keeps its size: 10.5 pt gives
  // 210. A font sized in pixels reports -1 points and gets 0, which ToQFont leaves to the widget.
  f.height = font.pointSizeF() > 0 ? int(std::lround(font.pointSizeF() * 20)) : 0;
  f.effects = 0;
  if (font.bold()) f.effects |= CharFormat::Bold;
  if (font.italic()) f.effects |= CharFormat::Italic;
  if (font.underline()) f.effects |= CharFormat::Underline;
  if (font.strikeOut()) f.effects |= CharFormat::StrikeOut;
  f.textColor = ToColorRef(color);
  // Pitch, family and character set are worked out from the chosen face, not carried over from the
  // format the dialog opened with, which may have named another face.
  const bool fixed = QFontDatabase::isFixedPitch(font.family());
  f.pitchAndFamily = fixed ? std::uint8_t(kFixedPitch | kModern) : kVariablePitch;
  const auto systems = QFontDatabase::writingSystems(font.family());
  f.charSet = systems.contains(QFontDatabase::Japanese) ? kShiftJisCharSet : kAnsiCharSet;
  return f;
}

}  // namespace fontconv

FontChooser::FontChooser(const CharFormat& format, QWidget* parent)
    : QDialog(parent), initial_(format) {
  setWindowTitle(QStringLiteral("フォント"));
  fonts_ = new QFontDialog(this);
  fonts_->setObjectName(QStringLiteral("fonts"));
  // This dialog has its own buttons, and a native chooser could not be embedded or searched for
  // its child widgets as below.
  fonts_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  fonts_->setWindowFlags(Qt::Widget);
  fonts_->setCurrentFont(fontconv::ToQFont(format));
  // The embedded chooser is a dialog of its own: Escape, Enter or a double
  // click in its lists would end only it, leaving an empty window. Its ending
  // is this dialog's.
  connect(fonts_, &QDialog::finished, this, [this](int result) {
    // Ending a dialog hides it, so the chooser is shown again before this dialog ends with the
    // same result.
    fonts_->setVisible(true);
    done(result);
  });
  fonts_->setAccessibleName(QStringLiteral("フォント"));
  AccessibleNames::FromLabels(fonts_);
  // The sample shows the program's own language along with Latin letters.
  for (QLineEdit* edit : fonts_->findChildren<QLineEdit*>())
    if (qobject_cast<QGroupBox*>(edit->parentWidget()) != nullptr)
      edit->setText(QStringLiteral("灯台守の日記 あア亜 AaBbYyZz"));

  colours_ = new QComboBox(this);
  colours_->setObjectName(QStringLiteral("colour"));
  for (const auto& c : kColours) {
    QPixmap swatch(16, 16);
    swatch.fill(fontconv::ToQColor(c.colorRef));
    colours_->addItem(QIcon(swatch), QString::fromUtf8(c.name), QVariant::fromValue(c.colorRef));
  }
  // Must follow the filling of the list; before it, no entry would match and even a basic colour
  // would be added as その他.
  SetCurrentColor(fontconv::ToQColor(format.textColor));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* colourRow = new QFormLayout;
  colourRow->addRow(QStringLiteral("色(&C):"), colours_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fonts_);
  layout->addLayout(colourRow);
  layout->addWidget(buttons);
}

QFont FontChooser::CurrentFont() const { return fonts_->currentFont(); }

QColor FontChooser::CurrentColor() const {
  return fontconv::ToQColor(colours_->currentData().toUInt());
}

// Only an exact match picks a listed colour. 0x0000FE is not taken for 赤: it gets an entry of its
// own at index 16, after the basic sixteen, and so comes back unchanged from CurrentColor.
void FontChooser::SetCurrentColor(const QColor& color) {
  const QVariant ref = QVariant::fromValue(fontconv::ToColorRef(color));
  int index = colours_->findData(ref);
  if (index < 0) {
    // A colour of the settings that is not in the list stays as it is.
    QPixmap swatch(16, 16);
    swatch.fill(color);
    colours_->addItem(QIcon(swatch), QStringLiteral("その他"), ref);
    index = colours_->count() - 1;
  }
  colours_->setCurrentIndex(index);
}

CharFormat FontChooser::Format() const {
  return fontconv::FromQFont(CurrentFont(), CurrentColor());
}
