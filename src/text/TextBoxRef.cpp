/*
 * Passes calls on to the text box that box_ points to, so that code holding a reference can load,
 * save, edit and style a box without including the box's own header. Each method makes one call
 * with its arguments unaltered and gives back the box's result as it came; no state is kept or
 * checked here. box_ must therefore point to a living box before any of them is called. The
 * methods are const because they leave the pointer alone, though many of them change the box
 * behind it.
 */
#include "text/TextBoxRef.h"

#include "text/CQLTextBox.h"

void TextBoxRef::Attach(TextOwnerFrame* ownerFrame, const std::string& boxName) const {
  box_->Attach(ownerFrame, boxName);
}
void TextBoxRef::LoadFile(const std::string& path) const { box_->LoadFile(path); }
bool TextBoxRef::SaveFile(const std::string& path) const { return box_->SaveFile(path); }
bool TextBoxRef::SaveIfModified(const std::string& name) const {
  return box_->SaveIfModified(name);
}
bool TextBoxRef::SaveIfModifiedAsk() const { return box_->SaveIfModifiedAsk(); }
bool TextBoxRef::SaveIfModifiedSilently() const { return box_->SaveIfModifiedSilently(); }
bool TextBoxRef::SaveIfModifiedOrCancel(const std::string& name) const {
  return box_->SaveIfModifiedOrCancel(name);
}
bool TextBoxRef::SaveUnattended() const { return box_->SaveUnattended(); }
// Hands on a reference, not a copy: a caller that needs the old path after a load or a rename must
// copy it first.
const std::string& TextBoxRef::FilePath() const { return box_->FilePath(); }
void TextBoxRef::RebaseFilePath(const std::string& oldPath, const std::string& newName) const {
  box_->RebaseFilePath(oldPath, newName);
}
std::string TextBoxRef::GetText() const { return box_->GetText(); }
std::string TextBoxRef::GetSelectedText() const { return box_->GetSelectedText(); }
bool TextBoxRef::InsertText(const std::string& text) const { return box_->InsertText(text); }
void TextBoxRef::InsertLinkText(const std::string& text) const { box_->InsertLinkText(text); }
bool TextBoxRef::IsFocused() const { return box_->IsFocused(); }
void TextBoxRef::Focus() const { box_->Focus(); }
bool TextBoxRef::CanUndo() const { return box_->CanUndo(); }
void TextBoxRef::Undo() const { box_->Undo(); }
bool TextBoxRef::HasSelection() const { return box_->HasSelection(); }
void TextBoxRef::Cut() const { box_->Cut(); }
void TextBoxRef::Copy() const { box_->Copy(); }
bool TextBoxRef::CanPaste() const { return box_->CanPaste(); }
void TextBoxRef::Paste() const { box_->Paste(); }
void TextBoxRef::SelectAll() const { box_->SelectAll(); }
// The second number is a count, not an end position; neither is clamped to the text here.
void TextBoxRef::SelectRange(int position, int count) const { box_->SelectRange(position, count); }
void TextBoxRef::ChooseFont() const { box_->ChooseFont(); }
// The font goes from other's box to this one. Both references must have a box, since other's
// pointer is dereferenced before the call.
void TextBoxRef::CopyFontFrom(const TextBoxRef& other) const { box_->CopyFontFrom(*other.box_); }
void TextBoxRef::LoadFont(const std::string& settingsPath, const std::string& section) const {
  box_->LoadFont(settingsPath, section);
}
void TextBoxRef::SaveFont(const std::string& settingsPath, const std::string& section) const {
  box_->SaveFont(settingsPath, section);
}
void TextBoxRef::ShowLinks(bool on) const { box_->ShowLinks(on); }
bool TextBoxRef::CanRefreshLinks() const { return box_->CanRefreshLinks(); }
void TextBoxRef::RefreshLinks() const { box_->RefreshLinks(); }
bool TextBoxRef::CanOpenLink() const { return box_->CanOpenLink(); }
void TextBoxRef::OpenLinkAtSelection() const { box_->OpenLinkAtSelection(); }
