// The menus, the toolbar and the accelerator table as the resources have them,
// and the actions they share.
#include "app/ActionRegistry.h"
#include "app/CommandTable.h"
#include "app/MenuBuilder.h"
#include "app/Resources.h"
#include "prompts/CommandIds.h"
#include "prompts/StringTable.h"

#include <QAction>
#include <QImageReader>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

namespace {

// A string table for the tests: "prompt <id>\ntip <id>" for some commands.
std::string Strings(int id) {
  // The part before the newline ends up as the action's status tip and the part after it as its
  // tool tip. This entry has text of its own, so checks that expect "tip <id>" must make an
  // exception for 57634.
  if (id == ID_EDIT_COPY) return "選択範囲をコピーしてクリップボードに保存\nコピー";
  if (id == ID_NEXT_PANE) return std::string();
  if (id == ID_FONT) return "フォントを変更";  // no tip part
  return "prompt " + std::to_string(id) + "\ntip " + std::to_string(id);
}

// "id text" per item, "-" per separator.
QStringList Describe(const QMenu* menu) {
  QStringList rows;
  for (QAction* action : menu->actions()) {
    // The id comes from the action's data, so an action built without it would show up as 0. The
    // text is kept raw, with its tab and ampersand, so a changed key text or mnemonic letter also
    // fails the comparison.
    rows << (action->isSeparator() ? QStringLiteral("-")
                                   : QString::number(action->data().toInt()) + QLatin1Char(' ') + action->text());
  }
  return rows;
}

// Looks only at the menu's own items, not inside submenus, and returns the first match. The result
// is null when no item carries the id. Separators are passed over before their data is read.
QAction* ItemOf(const QMenu* menu, int id) {
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator() && action->data().toInt() == id) return action;
  }
  return nullptr;
}

}  // namespace

// Qt Test runs each private slot as a test of its own. The tests build their own registry, menus
// and bars, so no state passes from one to the next and their order does not matter.
class TestMenus : public QObject {
  Q_OBJECT

 private slots:
  void mainMenuIsTheResourceLiterally() {
    // Declared before the bar, so it is destroyed after it: the bar never outlives the registry
    // whose actions it shows.
    ActionRegistry actions(Strings);
    QMenuBar bar;
    BuildMenuBar(&bar, actions);
    const QList<QAction*> popups = bar.actions();
    // A failed QCOMPARE leaves the test function, so this size check also guards the indexing
    // below.
    QCOMPARE(popups.size(), 4);
    QCOMPARE(popups[0]->text(), QStringLiteral("ファイル(&F)"));
    QCOMPARE(popups[1]->text(), QStringLiteral("編集(&E)"));
    QCOMPARE(popups[2]->text(), QStringLiteral("表示(&V)"));
    QCOMPARE(popups[3]->text(), QStringLiteral("ヘルプ(&H)"));

    QCOMPARE(Describe(popups[0]->menu()),
             (QStringList{"57601 開く\tCtrl+O(&O)", "-", "138 新規フォルダ作成\tCtrl+F(&F)",
                          "130 新規文書作成\tCtrl+N(&N)", "-", "131 名前の変更\t(&M)", "-",
                          "32776 上書き保存\tCtrl+S(&S)", "32777 原稿に名前を付けて保存...\t(&A)", "-",
                          "32793 履歴...\t(&I)", "-", "57665 終了\t(&X)"}));
    QCOMPARE(Describe(popups[1]->menu()),
             (QStringList{"57643 元に戻す\tCtrl+Z(&U)", "32800 やり直し\tCtrl+Y(&R)", "-",
                          "57635 切り取り\tCtrl+X(&T)",
                          "57634 コピー\tCtrl+C(&C)", "57637 貼り付け\tCtrl+V(&P)",
                          "57642 すべて選択\tCtrl+A(&A)", "-", "132 削除\tCtrl+D(&D)",
                          "133 フォルダへコピー...\t(&F)", "134 フォルダへ移動...\t(&M)", "-",
                          "135 原稿へコピー\t(&Y)", "136 原稿へ移動\t(&V)", "137 すべて原稿へコピー\t(&L)", "-",
                          "152 パスの挿入...\t(&H)", "-", "32790 ノートを検索...\tCtrl+Shift+F(&S)",
                          "32791 次を検索\tF3(&N)", "32792 前を検索\tShift+F3(&B)"}));
    QCOMPARE(Describe(popups[2]->menu()),
             (QStringList{"59392 ツール バー\t(&T)", "59393 ステータス バー\t(&S)", "-", "149 フォント...\t(&F)",
                          "-", "153 リンクの表示\t(&L)", "154 リンクの更新\t(&U)", "155 リンクを開く\t(&O)"}));
    QCOMPARE(Describe(popups[3]->menu()),
             (QStringList{"57667 トピックの検索\t(&H)", "-", "57664 バージョン情報\t(&A)"}));
    // The main menu uses the shared actions themselves.
    QCOMPARE(ItemOf(popups[1]->menu(), ID_EDIT_COPY), actions.Action(ID_EDIT_COPY));
  }

  // The same command can have another letter in another menu: 133 is (&F) in the main menu but
  // (&C) in the tree menu, and 32800 is (&R) there but (&E) in the text menu.
  void contextMenusHaveTheirOwnMnemonics() {
    ActionRegistry actions(Strings);
    QWidget owner;
    QMenu* tree = BuildMenu(IDR_TREE_MENU, 0, actions, &owner);
    QMenu* text = BuildMenu(IDR_TEXT_MENU, 0, actions, &owner);
    QVERIFY(tree && text);
    QCOMPARE(tree->title(), QStringLiteral("tree"));
    QCOMPARE(text->title(), QStringLiteral("text"));
    QCOMPARE(Describe(tree),
             (QStringList{"138 新規フォルダ作成\tCtrl+F(&F)", "130 新規文書作成\tCtrl+N(&N)", "-",
                          "131 名前の変更\t(&M)", "-", "132 削除\tCtrl+D(&D)", "133 フォルダへコピー...\t(&C)",
                          "134 フォルダへ移動...\t(&V)", "-", "32793 履歴...\t(&I)"}));
    QCOMPARE(Describe(text),
             (QStringList{"57643 元に戻す\tCtrl+Z(&U)", "32800 やり直し\tCtrl+Y(&E)", "-",
                          "57635 切り取り\tCtrl+X(&T)",
                          "57634 コピー\tCtrl+C(&C)", "57637 貼り付け\tCtrl+V(&P)", "57642 すべて選択\tCtrl+A(&A)",
                          "-", "135 原稿へコピー\t(&Y)", "136 原稿へ移動\t(&V)", "137 すべて原稿へコピー\t(&L)", "-",
                          "152 パスの挿入...\t(&H)", "-", "153 リンクの表示\t(&S)", "154 リンクの更新\t(&R)",
                          "155 リンクを開く\t(&O)", "-", "32793 履歴...\t(&I)"}));
    // The second argument picks a popup within the menu resource. Index 1 is past the end for the
    // tree menu, and 999 names no menu at all; both must give null, not an empty menu.
    QVERIFY(BuildMenu(IDR_TREE_MENU, 1, actions, &owner) == nullptr);
    QVERIFY(BuildMenu(999, 0, actions, &owner) == nullptr);
  }

  void mnemonicIsTakenFromBehindTheKeyText() {
    // The letter after the ampersand decides, and the key text before it is ignored: the result is
    // Alt+O although the text also contains "Ctrl+O".
    QCOMPARE(QKeySequence::mnemonic(QStringLiteral("開く\tCtrl+O(&O)")), QKeySequence(Qt::ALT | Qt::Key_O));
    QCOMPARE(QKeySequence::mnemonic(QStringLiteral("フォルダへコピー...\t(&C)")), QKeySequence(Qt::ALT | Qt::Key_C));
  }

  void standInItemsFollowAndTriggerTheSharedAction() {
    ActionRegistry actions(Strings);
    CommandTable commands(&actions);
    QWidget owner;
    QMenu* tree = BuildMenu(IDR_TREE_MENU, 0, actions, &owner);
    QMenu* text = BuildMenu(IDR_TEXT_MENU, 0, actions, &owner);
    bool notRoot = false;
    int copies = 0;
    bool links = false;
    // The second callable is the enabled rule and the fourth argument below is the checked rule;
    // an empty {} leaves a rule out. The lambdas capture the locals by reference, so changing
    // notRoot changes what the rule answers.
    commands.Register(ID_COPY_TO_FOLDER, [&copies] { ++copies; }, [&notRoot] { return notRoot; });
    commands.Register(ID_SHOW_LINKS, [&links] { links = !links; }, {}, [&links] { return links; });

    QAction* item = ItemOf(tree, ID_COPY_TO_FOLDER);
    // One QAction has just one text, and this item's mnemonic differs from the main menu's, so the
    // tree menu must hold a separate object that mirrors the shared action.
    QVERIFY(item != actions.Action(ID_COPY_TO_FOLDER));
    QCOMPARE(item->statusTip(), QStringLiteral("prompt 133"));
    QVERIFY(!item->isEnabled());
    // Triggering a disabled item must not reach the handler, so the count stays 0.
    item->trigger();
    QCOMPARE(copies, 0);

    // The menu asks for fresh rules just before it opens.
    notRoot = true;
    // Changing the flag alone updates nothing; the item keeps its old state until the rules are
    // asked again.
    QVERIFY(!item->isEnabled());
    // Emitted by hand because the test never opens the menu on screen.
    emit tree->aboutToShow();
    QVERIFY(item->isEnabled());
    item->trigger();
    QCOMPARE(copies, 1);

    // The check mark shows in the text menu's own item as in the main one.
    QAction* show = ItemOf(text, ID_SHOW_LINKS);
    QVERIFY(show->isCheckable());
    QVERIFY(!show->isChecked());
    show->trigger();
    QVERIFY(links);
    QVERIFY(show->isChecked());
    QVERIFY(actions.Action(ID_SHOW_LINKS)->isChecked());
    actions.Action(ID_SHOW_LINKS)->trigger();
    QVERIFY(!links);
    QVERIFY(!show->isChecked());
  }

  void actionsTakePromptAndTipFromTheStringTable() {
    ActionRegistry actions(Strings);
    actions.CreateAll();
    QAction* copy = actions.Action(ID_EDIT_COPY);
    QCOMPARE(copy->statusTip(), QStringLiteral("選択範囲をコピーしてクリップボードに保存"));
    QCOMPARE(copy->toolTip(), QStringLiteral("コピー"));
    QCOMPARE(copy->text(), QStringLiteral("コピー\tCtrl+C(&C)"));
    // The "Ctrl+C" in the text is only for display. Keys are looked up in the accelerator table,
    // so the action itself must carry no shortcut.
    QVERIFY(copy->shortcuts().isEmpty());
    // Without a newline the whole string is the prompt.
    QCOMPARE(actions.Action(ID_FONT)->statusTip(), QStringLiteral("フォントを変更"));
    QCOMPARE(actions.Action(ID_NEXT_PANE)->statusTip(), QString());
    // Created once: every later request gives the same action.
    QCOMPARE(actions.Action(ID_EDIT_COPY), copy);
    // The table includes commands that none of the three menus list, such as 57670 on F1, so
    // CreateAll must cover more than the menu items.
    for (const AcceleratorData& entry : Resources::Accelerators()) QVERIFY(actions.Find(entry.command));
    QVERIFY(actions.Find(ID_APP_ABOUT));
  }

  void realStringTableGivesEveryMenuAndToolbarCommandItsPrompt() {
    ActionRegistry actions(LoadString);
    actions.CreateAll();
    QCOMPARE(actions.Action(ID_FILE_OPEN)->statusTip(), QStringLiteral("選択されているファイルを開く"));
    QCOMPARE(actions.Action(ID_FILE_OPEN)->toolTip(), QStringLiteral("開く"));
    QCOMPARE(actions.Action(ID_VIEW_TOOLBAR)->statusTip(), QStringLiteral("ツール バーの 表示/非表示"));
    for (int menuId : {int(IDR_MAINFRAME), int(IDR_TREE_MENU), int(IDR_TEXT_MENU)}) {
      for (const MenuPopupData& popup : Resources::Menu(menuId)->popups) {
        for (const MenuItemData& item : popup.items) {
          // Entries with ID_NONE stand for no command and have no prompt to look up.
          if (item.id == ID_NONE) continue;
          QVERIFY2(!actions.Action(item.id)->statusTip().isEmpty(), qPrintable(QString::number(item.id)));
        }
      }
    }
    for (int id : ToolbarCommands()) {
      QVERIFY2(!actions.Action(id)->toolTip().isEmpty(), qPrintable(QString::number(id)));
      // A newline left in the tool tip would mean the string was not split into prompt and tip.
      QVERIFY(!actions.Action(id)->toolTip().contains(QLatin1Char('\n')));
    }
  }

  void acceleratorTableHasEveryKey() {
    QStringList rows;
    for (const AcceleratorData& entry : Resources::Accelerators()) {
      // PortableText keeps the key names the same on every platform and in every language, so they
      // can be compared with fixed strings.
      rows << QKeySequence(entry.key).toString(QKeySequence::PortableText) + QLatin1Char(' ') +
                  QString::number(entry.command);
    }
    QCOMPARE(rows, (QStringList{"Ctrl+C 57634", "Ctrl+Ins 57634", "Ctrl+X 57635", "Shift+Del 57635",
                                "Ctrl+V 57637", "Shift+Ins 57637", "Ctrl+Z 57643", "Alt+Backspace 57643",
                                "Ctrl+Y 32800", "Ctrl+Shift+Z 32800",
                                "Ctrl+D 132", "Ctrl+N 130", "Ctrl+F 138", "Ctrl+O 57601", "Ctrl+S 32776",
                                "F1 57670", "Ctrl+T 32778", "Ctrl+Shift+T 32787", "Ctrl+Shift+F 32790", "F3 32791", "Shift+F3 32792", "Ctrl+I 32785",
                                "Ctrl+E 32782", "Ctrl+J 32783", "Ctrl+L 32783", "Ctrl+R 32780"}));
    // The menu text of 57642 shows Ctrl+A, yet the table has no entry for that key, so the lookup
    // gives ID_NONE.
    QCOMPARE(Resources::CommandForKey(Qt::CTRL | Qt::Key_A), int(ID_NONE));
    // Modifiers must match exactly: Ctrl+C is in the table, but adding Shift finds nothing.
    QCOMPARE(Resources::CommandForKey(Qt::CTRL | Qt::SHIFT | Qt::Key_C), int(ID_NONE));
    // The keypad modifier is the exception and is ignored, so Ctrl+Ins on the number pad still
    // means copy.
    QCOMPARE(Resources::CommandForKey(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Insert)), int(ID_EDIT_COPY));
  }

  void toolbarInOrderWithGapsAndIcons() {
    ActionRegistry actions(Strings);
    QToolBar bar;
    BuildToolBar(&bar, actions);
    QStringList rows;
    for (QAction* action : bar.actions()) {
      rows << (action->isSeparator() ? QStringLiteral("-") : QString::number(action->data().toInt()));
    }
    // Thirteen rows, of which three are separators; the other ten match the size of
    // ToolbarCommands() checked below.
    QCOMPARE(rows, (QStringList{"138", "130", "57601", "32776", "-", "57635", "57634", "57637", "-", "135",
                                "137", "-", "57664"}));
    QVERIFY(!bar.isMovable());
    QVERIFY(!bar.isFloatable());
    QCOMPARE(ToolbarCommands().size(), 10);
    for (int id : ToolbarCommands()) {
      QAction* action = actions.Action(id);
      QVERIFY2(!action->icon().pixmap(QSize(16, 16)).isNull(), qPrintable(QString::number(id)));
      // These actions are shared with the main menu, so without this setting their toolbar icons
      // could appear beside the menu items too.
      QVERIFY(!action->isIconVisibleInMenu());
      // For 138 this expects "tip 138". For 57634 the built "tip 57634" is swapped for the special
      // text from Strings; for other ids the replace finds nothing.
      QCOMPARE(action->toolTip(), QStringLiteral("tip %1").arg(id).replace("tip 57634", "コピー"));
    }
  }

  void iconsAreValidSvg() {
    // The program icon must stay first, since front() is compared with ProgramIconPath(). The
    // other ten are as many as the toolbar's commands.
    const QStringList icons{":/icons/quillery.svg", ":/icons/new-folder.svg", ":/icons/new-document.svg",
                            ":/icons/open.svg", ":/icons/save.svg", ":/icons/cut.svg", ":/icons/copy.svg",
                            ":/icons/paste.svg", ":/icons/copy-to-manuscript.svg",
                            ":/icons/copy-all-to-manuscript.svg", ":/icons/about.svg"};
    QCOMPARE(QString::fromUtf8(Resources::ProgramIconPath()), icons.front());
    for (const QString& path : icons) {
      QImageReader reader(path);
      // A path missing from the resources and an SVG that cannot be parsed both give a null image;
      // the reader's error string tells them apart.
      const QImage image = reader.read();
      QVERIFY2(!image.isNull(), qPrintable(path + QLatin1Char(' ') + reader.errorString()));
    }
  }
};

// Creates the QApplication that the widgets need before the tests run. The .moc include after it
// is required because a class with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
