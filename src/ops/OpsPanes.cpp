#include "ops/OpsPanes.h"

#include "fs/FileOps.h"
#include "text/CQLTextBox.h"

void ShowDefaultDocument(const OpsPanes& panes) {
  if (!File::Exists(panes.defaultDocument)) File::CreateNew(panes.defaultDocument);
  panes.box1->LoadFile(panes.defaultDocument);
}
