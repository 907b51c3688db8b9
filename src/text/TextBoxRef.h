#pragma once
// The frame's handle on one text box: a pointer and nothing else, made for each
// use. Every operation forwards to the box's operation of the same name.
#include <string>

class CQLTextBox;
class TextOwnerFrame;

class TextBoxRef {
 public:
  explicit TextBoxRef(CQLTextBox* box = nullptr) : box_(box) {}
  CQLTextBox* Box() const { return box_; }

  void Attach(TextOwnerFrame* ownerFrame, const std::string& boxName) const;

  void LoadFile(const std::string& path) const;
  // The saves give whether the caller may go on (CQLTextBox.h).
  bool SaveFile(const std::string& path) const;
  bool SaveIfModified(const std::string& name) const;
  bool SaveIfModifiedAsk() const;
  bool SaveIfModifiedSilently() const;
  bool SaveIfModifiedOrCancel(const std::string& name) const;
  bool SaveUnattended() const;
  const std::string& FilePath() const;
  void RebaseFilePath(const std::string& oldPath, const std::string& newName) const;

  std::string GetText() const;
  std::string GetSelectedText() const;
  bool InsertText(const std::string& text) const;
  void InsertLinkText(const std::string& text) const;
  bool IsFocused() const;
  void Focus() const;
  bool CanUndo() const;
  void Undo() const;
  bool HasSelection() const;
  void Cut() const;
  void Copy() const;
  bool CanPaste() const;
  void Paste() const;
  void SelectAll() const;
  void SelectRange(int position, int count) const;


  void ChooseFont() const;
  void CopyFontFrom(const TextBoxRef& other) const;
  void LoadFont(const std::string& settingsPath, const std::string& section) const;
  void SaveFont(const std::string& settingsPath, const std::string& section) const;

  void ShowLinks(bool on) const;
  bool CanRefreshLinks() const;
  void RefreshLinks() const;
  bool CanOpenLink() const;
  void OpenLinkAtSelection() const;

 private:
  CQLTextBox* box_;
};
