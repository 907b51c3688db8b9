/*
 * Stacks two text boxes in a vertical splitter that fills the frame, and gives callers a box by
 * its index and the upper box's height through SplitterSize.
 */
#include "app/CTextFrame.h"

#include <QSplitter>
#include <QVBoxLayout>

#include "app/SplitterSize.h"
#include "text/CQLTextBox.h"

CTextFrame::CTextFrame(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("textFrame"));
  setAccessibleName(QStringLiteral("テキスト ペイン"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  textSplitter = new QSplitter(Qt::Vertical, this);
  textSplitter->setObjectName(QStringLiteral("textSplitter"));
  textSplitter->setAccessibleName(QStringLiteral("ノートと原稿"));
  textSplitter->setChildrenCollapsible(false);
  auto* box1 = new CQLTextBox(textSplitter);
  box1->setObjectName(QStringLiteral("textBox1"));
  box1->setAccessibleName(QStringLiteral("ノート"));
  auto* box2 = new CQLTextBox(textSplitter);
  box2->setObjectName(QStringLiteral("textBox2"));
  box2->setAccessibleName(QStringLiteral("原稿"));
  // Both boxes joined the splitter through their parent argument, and addWidget moves a widget
  // already there to the end, so the order ends as box1, box2, which the stretch factors and Box()
  // rely on.
  textSplitter->addWidget(box1);
  textSplitter->addWidget(box2);
  // Growing the window gives the room to the manuscript; the note box keeps the
  // height the user gave it.
  textSplitter->setStretchFactor(0, 0);
  textSplitter->setStretchFactor(1, 1);
  layout->addWidget(textSplitter);
}

// A row without a widget gives null, which qobject_cast passes on.
CQLTextBox* CTextFrame::Box(int row) const {
  return qobject_cast<CQLTextBox*>(textSplitter->widget(row));
}

int CTextFrame::GetUpperPaneHeight() const { return SplitterSize::First(textSplitter); }

void CTextFrame::SetUpperPaneHeight(int height) { SplitterSize::SetFirst(textSplitter, height); }
