/*
 * Builds the wording of the program's boxes from numbered strings and passes each finished request
 * to one plugged-in display function. The named questions and reports choose the string numbers,
 * the general helpers join prefix, name and text, and both end in Show, which returns the
 * display's answer. Guarded runs a command's work and turns its exceptions into ReportError boxes.
 * The display pointer is the one piece of shared state, so SetDisplay has to run before a box can
 * appear.
 */
#include "prompts/Prompt.h"

#include <new>
#include <utility>

#include "fs/CodePage.h"
#include "fs/Exceptions.h"
#include "fs/PathStyle.h"
#include "prompts/StringTable.h"

namespace {

Prompt::Display& CurrentDisplay() {
  // Returned by reference so that SetDisplay writes the same pointer Show reads; null until a
  // display is plugged in.
  static Prompt::Display display = nullptr;
  return display;
}

// The answer of a box closed without a choice: the one that stops the operation.
int StoppingAnswer(int buttons) {
  if (buttons == Prompt::YesNo) return Prompt::IDNO;
  // YesNoCancel stops with IDCANCEL, not IDNO, because its No is a choice of its own. In YesNo, No
  // is the only refusal there is.
  if (buttons == Prompt::OKCancel || buttons == Prompt::YesNoCancel) return Prompt::IDCANCEL;
  return Prompt::IDOK;
}

// A message shown in an error box holds at most 255 bytes (a 256-byte buffer),
// cut on a character boundary so the box never shows half a character.
std::string CutMessage(std::string message) {
  return codepage::CutAtCharacter(std::move(message), 255,
                                  pathstyle::CodePageOf(PathStyle::Native));
}

// The second line of a confirmation: "移動先: ごみ箱", "コピー先: 研究".
constexpr int kMoveTo = 300;
constexpr int kCopyTo = 301;
constexpr int kTrash = 302;

// A confirmation (OK/Cancel) whose first line is the one Prompt::Confirm
// builds and whose second line says where the entry goes.
int ConfirmTo(Prompt::Window window, int captionId, int prefixId, std::string_view name,
              int textId, int whereId, std::string_view where) {
  using Prompt::Join;
  std::string text = Join(LoadString(prefixId), Join(name, LoadString(textId)));
  // Appended by hand, since Join would put a space beside the line break. Prefix P, name N, text T
  // and destination label W give "P N T", then "W" and the destination on the second line.
  text += '\n';
  text += Join(LoadString(whereId), where);
  return Prompt::Show(window, text, LoadString(captionId), Prompt::OKCancel, Prompt::IconQuestion);
}

}  // namespace

// Passing nullptr unplugs the display, and Show then answers by itself again.
void Prompt::SetDisplay(Display display) { CurrentDisplay() = display; }

int Prompt::Show(Window window, std::string_view text, std::string_view caption, int buttons,
                 int icon) {
  Request request;
  request.window = window;
  request.text = std::string(text);
  request.caption = std::string(caption);
  request.buttons = buttons;
  request.icon = icon;
  const Display display = CurrentDisplay();
  // With nobody to ask, a confirmation counts as refused: OKCancel gives IDCANCEL and YesNo gives
  // IDNO.
  if (display == nullptr) return StoppingAnswer(buttons);
  return display(request);
}

std::string Prompt::Join(std::string_view a, std::string_view b) {
  // An empty part brings no space with it, so nested joins stay tidy when a prefix or name is
  // missing: "" and "b" give "b".
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string joined;
  // Room for both parts and the space between them, so parts of 3 and 4 bytes reserve 8 and the
  // appends need no further allocation.
  joined.reserve(a.size() + 1 + b.size());
  joined.append(a).append(1, ' ').append(b);
  return joined;
}

int Prompt::AskNamed(Window window, int captionId, std::string_view name, int textId) {
  return Show(window, Join(name, LoadString(textId)), LoadString(captionId), YesNo, IconQuestion);
}

int Prompt::Ask(Window window, int captionId, int prefixId, std::string_view name, int textId) {
  return Show(window, Join(LoadString(prefixId), Join(name, LoadString(textId))),
              LoadString(captionId), YesNo, IconQuestion);
}

int Prompt::AskWith(Window window, int captionId, int prefixId, std::string_view name, int textId,
                    int buttons) {
  return Show(window, Join(LoadString(prefixId), Join(name, LoadString(textId))),
              LoadString(captionId), buttons, IconQuestion);
}

int Prompt::Inform(Window window, int captionId, int prefixId, std::string_view name,
                   int textId) {
  return Show(window, Join(LoadString(prefixId), Join(name, LoadString(textId))),
              LoadString(captionId), OK, IconInformation);
}

int Prompt::InformPair(Window window, int captionId, int id1, std::string_view name1, int id2,
                       std::string_view name2, int id3) {
  // Nested from the inside out, which yields id1, name1, id2, name2, id3 in reading order with one
  // space between parts that are not empty.
  std::string text =
      Join(LoadString(id1), Join(name1, Join(LoadString(id2), Join(name2, LoadString(id3)))));
  return Show(window, text, LoadString(captionId), OK, IconInformation);
}

// Same text and icon as Inform, but with a Cancel button, so the caller has to check the result
// for IDOK.
int Prompt::Confirm(Window window, int captionId, int prefixId, std::string_view name,
                    int textId) {
  return Show(window, Join(LoadString(prefixId), Join(name, LoadString(textId))),
              LoadString(captionId), OKCancel, IconInformation);
}

int Prompt::AskSaveChanges(Window window, std::string_view name) {
  // The manuscript is recognised by an exact byte match with kManuscriptName. Its wording takes
  // string 189 as the name and leaves out prefix 143.
  if (name == kManuscriptName) return AskNamed(window, 142, LoadString(189), 144);
  return Ask(window, 142, 143, name, 144);
}

int Prompt::AskSaveChangesOrCancel(Window window, std::string_view name) {
  // AskNamed always shows Yes and No, so the manuscript's wording is put together here to get the
  // third button.
  if (name == kManuscriptName)
    return Show(window, Join(LoadString(189), LoadString(144)), LoadString(142), YesNoCancel,
                IconQuestion);
  return AskWith(window, 142, 143, name, 144, YesNoCancel);
}

int Prompt::ReportCannotRename(Window window, std::string_view newName) {
  return Inform(window, 156, 157, newName, 158);
}

int Prompt::ReportCannotCopyFolder(Window window, std::string_view folder,
                                   std::string_view target) {
  return InformPair(window, 159, 160, folder, 161, target, 162);
}

int Prompt::ReportCannotMoveFolder(Window window, std::string_view folder,
                                   std::string_view target) {
  return InformPair(window, 163, 164, folder, 165, target, 166);
}

int Prompt::ConfirmDeleteFolder(Window window, std::string_view name) {
  return ConfirmTo(window, 167, 168, name, 169, kMoveTo, LoadString(kTrash));
}

int Prompt::ConfirmDeleteFile(Window window, std::string_view name) {
  return ConfirmTo(window, 170, 171, name, 172, kMoveTo, LoadString(kTrash));
}

int Prompt::ConfirmDeletePermanently(Window window, bool folder, std::string_view path) {
  // Keeps the captions and prefixes of the two trash confirmations but ends in string 227. Going
  // through Confirm instead of ConfirmTo, it has no destination line.
  return folder ? Confirm(window, 167, 168, path, 227) : Confirm(window, 170, 171, path, 227);
}

int Prompt::ConfirmCopyFolder(Window window, std::string_view name, std::string_view target) {
  // Caption 159 is shared with ReportCannotCopyFolder, as 163 is between the folder move and its
  // report, so editing either string changes both boxes.
  return ConfirmTo(window, 159, 173, name, 174, kCopyTo, target);
}

int Prompt::ConfirmCopyFile(Window window, std::string_view name, std::string_view target) {
  return ConfirmTo(window, 175, 176, name, 177, kCopyTo, target);
}

int Prompt::ConfirmMoveFolder(Window window, std::string_view name, std::string_view target) {
  return ConfirmTo(window, 163, 178, name, 179, kMoveTo, target);
}

int Prompt::ConfirmMoveFile(Window window, std::string_view name, std::string_view target) {
  return ConfirmTo(window, 180, 181, name, 182, kMoveTo, target);
}

int Prompt::AskOverwriteFolder(Window window, std::string_view name) {
  // Built on Ask, so consent is IDYES here, not the IDOK of the confirmations above.
  return Ask(window, 183, 184, name, 185);
}

int Prompt::AskOverwriteFile(Window window, std::string_view name) {
  return Ask(window, 186, 187, name, 188);
}

int Prompt::ReportError(Window window, const CException& exception) {
  return Show(window, CutMessage(exception.GetErrorMessage()), LoadString(140), OK,
              IconInformation);
}

int Prompt::ReportError(Window window, const std::exception& exception) {
  // A CException reaching here through a std::exception reference keeps its own
  // message (an exception without one shows the empty text, not a type name).
  if (const auto* own = dynamic_cast<const CException*>(&exception))
    return ReportError(window, *own);
  // The library decides what bad_alloc's what() says, so running out of memory gets a fixed
  // wording.
  std::string message = dynamic_cast<const std::bad_alloc*>(&exception) != nullptr
                            ? std::string("Out of memory.")
                            : std::string(exception.what());
  return Show(window, CutMessage(std::move(message)), LoadString(140), OK, IconInformation);
}

void Prompt::Guarded(Window window, const std::function<void()>& work) {
  try {
    // An empty work throws std::bad_function_call, which is reported like other standard
    // exceptions. A thrown object of neither caught type passes on to the caller, and so does an
    // exception raised while reporting, since one handler does not cover another.
    work();
  } catch (const CException& e) {
    ReportError(window, e);
  } catch (const std::exception& e) {
    ReportError(window, e);
  }
}
