#include "text/SaveAsDialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QIdentityProxyModel>
#include <QStringList>

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "platform/AccessibleNames.h"
#include "platform/ByteCount.h"
#include "platform/ModalDialog.h"
#include "platform/QtBytes.h"
#include "prompts/Prompt.h"

namespace {

// A name that is taken, where nothing may be replaced: caption, prefix, text.
constexpr int kTakenCaption = 307;
constexpr int kTakenPrefix = 304;
constexpr int kTakenText = 306;

// The dialog's list of files in the program's language. Qt names a folder's
// kind and a size in bytes in English whatever its translation holds, and
// writes the dates in the system's locale ("18 Dec 2026" where that is C).
class FileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || files == nullptr || !index.isValid())
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == kSize && !files->isDir(source)) return ByteCountText(files->size(source));
    if (index.column() == kKind && files->isDir(source)) return QStringLiteral("フォルダ");
    if (index.column() == kModified)
      return files->lastModified(source).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    return QIdentityProxyModel::data(index, role);
  }

 private:
  // QFileSystemModel's columns: name, size, kind, date modified.
  static constexpr int kSize = 1;
  static constexpr int kKind = 2;
  static constexpr int kModified = 3;
};

}  // namespace

std::string SaveAsDialog::Ask(QWidget* parent, const std::string& proposal,
                              const std::string& folder, bool replace) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  AccessibleNames::OfFileDialog(dialog);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  const QString allFiles = QStringLiteral("すべてのファイル (*.*)");
  dialog.setNameFilters({allFiles, QStringLiteral("テキスト ファイル (*.txt)")});
  dialog.setProxyModel(new FileColumns(&dialog));
  // The size, kind and date whole; the name takes the rest.
  if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    details->header()->setStretchLastSection(false);
  }
  dialog.resize(760, 460);
  // "All files" as its caption reads: a name without a full stop is a file
  // too, which the pattern *.* would hide.
  if (auto* model = dialog.findChild<QFileSystemModel*>()) {
    const auto matchAll = [model, allFiles](const QString& filter) {
      if (filter == allFiles) model->setNameFilters({});
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, model, matchAll);
    matchAll(dialog.selectedNameFilter());
  }
  if (proposal.empty()) {
    dialog.setDirectory(qtbytes::FromPath(folder));
  } else {
    dialog.setDirectory(qtbytes::FromPath(Path::GetDirectoryName(proposal)));
    dialog.selectFile(qtbytes::FromPath(Path::GetFileName(proposal)));
  }
  for (;;) {
    if (ModalDialog::Run(dialog) != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return {};
    const std::string path = qtbytes::ToPath(files.front());
    if (!File::Exists(path) && !Directory::Exists(path)) return path;
    if (!replace)
      Prompt::Inform(parent, kTakenCaption, kTakenPrefix, Path::GetFileName(path), kTakenText);
    else if (Prompt::AskOverwriteFile(parent, Path::GetFileName(path)) == Prompt::IDYES)
      return path;
    // No: choose again, starting from the name just refused.
    dialog.selectFile(files.front());
  }
}
