#pragma once
// The font dialog of the text boxes: face, style, size, underline and
// strike-out (an embedded QFontDialog) and the text colour (a list of the
// sixteen basic colours), started through ModalDialog::Run.
#include <QColor>
#include <QDialog>
#include <QFont>

#include "text/TextFont.h"

class QComboBox;
class QFontDialog;

class FontChooser : public QDialog {
  Q_OBJECT

 public:
  explicit FontChooser(const CharFormat& format, QWidget* parent = nullptr);

  // What the dialog gives back: face, pitch and family, character set, height,
  // bold, italic, underline, strike-out and colour; offset 0.
  CharFormat Format() const;

 private:
  QFont CurrentFont() const;
  QColor CurrentColor() const;
  void SetCurrentColor(const QColor& color);  // the nearest of the list

  QFontDialog* fonts_;
  QComboBox* colours_;
  CharFormat initial_;
};

namespace fontconv {
QFont ToQFont(const CharFormat& format);
QColor ToQColor(std::uint32_t colorRef);      // 0x00BBGGRR
std::uint32_t ToColorRef(const QColor& color);
CharFormat FromQFont(const QFont& font, const QColor& color);
}  // namespace fontconv
