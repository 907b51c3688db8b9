#pragma once
// What a text box asks of the window that owns it. The main frame implements
// this; the text library never sees the frame's own class.
#include <string>

#include "links/LinkScanner.h"

class QPoint;

class TextOwnerFrame {
 public:
  virtual ~TextOwnerFrame() = default;

  // A link was activated in a box: `link` is the link's text (byte string),
  // `documentPath` the box's file, `kind` what the link is.
  virtual void OpenLink(const std::string& link, const std::string& documentPath,
                        links::LinkKind kind) = 0;
  // Show the text boxes' context menu at this point in screen coordinates; its
  // commands go to the frame.
  virtual void ShowTextMenu(const QPoint& globalPos) = 0;
  // The notebook's root directory (the tree's root label), for path insertion.
  virtual std::string RootDirectory() const = 0;
};
