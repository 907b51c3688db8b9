#include "platform/AccessibleNames.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSplitter>

namespace {

// "フォント(&F):" is read "フォント".
QString Plain(QString text) {
  static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)"));
  text.remove(mnemonic).remove(QLatin1Char('&'));
  while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A))) text.chop(1);
  return text.trimmed();
}

void NameIfNameless(QWidget* widget, const QString& name) {
  if (widget != nullptr && widget->accessibleName().isEmpty() && !name.isEmpty())
    widget->setAccessibleName(name);
}

}  // namespace

namespace AccessibleNames {

void FromLabels(QWidget* root) {
  for (QLabel* label : root->findChildren<QLabel*>()) NameIfNameless(label->buddy(), Plain(label->text()));
  // In the order they were made: a field comes before the list below it.
  const QList<QWidget*> parts = root->findChildren<QWidget*>();
  for (QWidget* part : parts)
    if (part->focusProxy() != nullptr) NameIfNameless(part, part->focusProxy()->accessibleName());
  const QWidget* field = nullptr;
  for (QWidget* part : parts) {
    if (qobject_cast<QLineEdit*>(part) != nullptr) {
      field = part;
    } else if (qobject_cast<QAbstractItemView*>(part) != nullptr) {
      if (field != nullptr) NameIfNameless(part, field->accessibleName());
      field = nullptr;
    }
  }
}

void OfFileDialog(QFileDialog& dialog) {
  // A combo box reads its value as its name: the label beside it names it.
  auto* folders = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"));
  auto* label = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
  if (folders != nullptr && label != nullptr && label->buddy() == nullptr) label->setBuddy(folders);
  NameIfNameless(dialog.findChild<QSplitter*>(QStringLiteral("splitter")),
                 QStringLiteral("場所とファイル"));
  FromLabels(&dialog);
}

}  // namespace AccessibleNames
