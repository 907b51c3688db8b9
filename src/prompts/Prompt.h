#pragma once
// Every question and message box the program shows. Text is built here in plain
// C++; the one place that displays a box is Prompt::Show, which hands a Request to
// the display the platform layer plugs in at start-up: the seams of the asking
// window (a script in tests), else the desktop's message box.
#include <exception>
#include <functional>
#include <string>
#include <string_view>

class CException;
class QWidget;

namespace Prompt {

// The window a box belongs to (nullptr: none yet). This layer only carries it
// through; it never looks inside, so it needs no Qt.
using Window = const QWidget*;

enum Buttons { OK = 0, OKCancel = 1, YesNoCancel = 3, YesNo = 4 };
enum Icon { IconQuestion = 0x20, IconInformation = 0x40 };
enum Result { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct Request {
  Window window = nullptr;
  std::string text;
  std::string caption;
  int buttons = OK;
  int icon = IconInformation;
};
// Shows a request and gives the button pressed.
using Display = int (*)(const Request& request);

// Plugged in once by the platform layer, which alone knows windows and their
// seams. Until then every box gets the answer that stops its operation.
void SetDisplay(Display display);

// The manuscript's name, as callers pass it to AskSaveChanges.
inline constexpr std::string_view kManuscriptName = "原稿";

int Show(Window window, std::string_view text, std::string_view caption, int buttons, int icon);
std::string Join(std::string_view a, std::string_view b);
int AskNamed(Window window, int captionId, std::string_view name, int textId);
int Ask(Window window, int captionId, int prefixId, std::string_view name, int textId);
// Ask with another button set (YesNo or YesNoCancel).
int AskWith(Window window, int captionId, int prefixId, std::string_view name, int textId,
            int buttons);
int Inform(Window window, int captionId, int prefixId, std::string_view name, int textId);
int InformPair(Window window, int captionId, int id1, std::string_view name1, int id2,
               std::string_view name2, int id3);
int Confirm(Window window, int captionId, int prefixId, std::string_view name, int textId);

int AskSaveChanges(Window window, std::string_view name);
// The same question with a third button, Cancel, that keeps everything as it
// is (closing the window).
int AskSaveChangesOrCancel(Window window, std::string_view name);
int ReportCannotRename(Window window, std::string_view newName);
int ReportCannotCopyFolder(Window window, std::string_view folder, std::string_view target);
int ReportCannotMoveFolder(Window window, std::string_view folder, std::string_view target);
// The confirmations of a delete, copy or move say on a second line where the
// entry goes (the trash, or the target folder's name), with the question icon.
int ConfirmDeleteFolder(Window window, std::string_view name);
int ConfirmDeleteFile(Window window, std::string_view name);
// Asked where no trash can take a confirmed delete.
int ConfirmDeletePermanently(Window window, bool folder, std::string_view path);
int ConfirmCopyFolder(Window window, std::string_view name, std::string_view target);
int ConfirmCopyFile(Window window, std::string_view name, std::string_view target);
int ConfirmMoveFolder(Window window, std::string_view name, std::string_view target);
int ConfirmMoveFile(Window window, std::string_view name, std::string_view target);
int AskOverwriteFolder(Window window, std::string_view name);
int AskOverwriteFile(Window window, std::string_view name);
// Caption "エラー", the exception's message cut at 255 bytes (never inside a
// multibyte character), OK.
int ReportError(Window window, const CException& exception);
// The same for a std::bad_alloc or any other std::exception reaching a command.
int ReportError(Window window, const std::exception& exception);
// Runs a command's work; a CException or std::exception it throws is reported
// with ReportError and ends the work there (what was done before stays done).
void Guarded(Window window, const std::function<void()>& work);

}  // namespace Prompt
