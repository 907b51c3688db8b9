#!/usr/bin/python3
"""The program's accessibility tree read through AT-SPI, as a screen reader
reads it (pyatspi, Debian python3-pyatspi). Used by the end-to-end scripts:

  a11y.py ready               waits for the accessibility registry
  a11y.py focus               the focused object: role, name and text, a tab apart
  a11y.py where ROLE NAME     the middle of the object on the screen: "x y"
  a11y.py extents ROLE NAME   where the object lies on the screen: "x y width height"
  a11y.py check WINDOW ARG... checks one window; the faults go to standard
                              error and the exit status is 1

A check is one function per window, registered with @check("window"): it
finds its window among the program's and says what is wrong with it. To check
another window, add its function and call "a11y.py check <window>" from the
script once the window is open.
"""
import sys
import time

import pyatspi

APP = "Quillery"

# Roles a user reaches or reads as a part of the window: each needs a name
# that says what it is. Viewports, scroll bars and splitter handles are Qt's
# own and carry none.
NAMED_ROLES = {
    "alert", "check box", "combo box", "dialog", "entry", "frame", "list", "menu",
    "menu item", "check menu item", "radio menu item", "page tab", "page tab list",
    "password text", "push button", "radio button", "slider", "spin button", "split pane",
    "status bar", "table", "text", "toggle button", "tool bar", "tree", "tree table",
}
# Names a Japanese desktop shows as they are.
ASCII_NAMES = {"OK", "CAP", "NUM", "SCRL"}


def japanese(text):
    return any("\u3000" <= c <= "\u30ff" or "\u4e00" <= c <= "\u9fff" or "\uff00" <= c <= "\uffef"
               for c in text)


def application(timeout=10.0):
    deadline = time.monotonic() + timeout
    while True:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == APP:
                return app
        if time.monotonic() > deadline:
            sys.exit("a11y: %s is not on the accessibility bus" % APP)
        time.sleep(0.2)


def role(acc):
    return acc.getRoleName()


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def text(acc):
    """The object's text through its text interface, or None."""
    try:
        t = acc.queryText()
    except NotImplementedError:
        return None
    return t.getText(0, t.characterCount)


def labels_of(acc):
    """The names of the labels the object is labelled by."""
    names = []
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def walk(acc, all_of=False):
    """The object and what lies below it, only what is on screen unless all_of."""
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None and (all_of or showing(child)):
            yield from walk(child, all_of)


def find(root, role_name=None, name=None, all_of=False):
    return [a for a in walk(root, all_of)
            if (role_name is None or role(a) == role_name) and (name is None or a.name == name)]


def window(app, role_names, name):
    for _ in range(50):
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None and role(w) in role_names and w.name == name and showing(w):
                return w
        time.sleep(0.2)
    sys.exit("a11y: no window \"%s\" (%s)" % (name, ", ".join(sorted(role_names))))


class Faults(list):
    def expect(self, condition, message):
        if not condition:
            self.append(message)
        return condition

    def one(self, root, role_name, name, all_of=False):
        """The one object of that role and name; a fault when there is none."""
        found = find(root, role_name, name, all_of)
        self.expect(len(found) == 1, "%d objects %s \"%s\", not one" % (len(found), role_name, name))
        return found[0] if found else None

    def names_in(self, root, all_of=False):
        """Every part a user reaches has a name, in Japanese, and a role."""
        for a in walk(root, all_of):
            r, n = role(a), a.name
            if n and r in ("unknown", "invalid"):
                self.append("\"%s\" has no role" % n)
            if r not in NAMED_ROLES:
                continue
            if r == "frame" and n.startswith(APP + " - "):
                continue  # the main window's title: the program and its notebook
            if r == "combo box" and any(japanese(label) for label in labels_of(a)):
                continue  # its name is its value; its label goes with it
            if not n:
                self.append("a %s without a name (in %s \"%s\")" % (r, role(a.parent), a.parent.name))
            elif not japanese(n) and n not in ASCII_NAMES:
                self.append("%s \"%s\" is not named in Japanese" % (r, n))
            elif r != "menu item" and ("\t" in n or "&" in n.replace("&&", "")):
                self.append("%s \"%s\" has a key or mnemonic in its name" % (r, n))


CHECKS = {}


def check(name):
    def register(function):
        CHECKS[name] = function
        return function
    return register


@check("main")
def main_window(app, root, note, manuscript, *items):
    """The main window: its panes named, the tree's items, both boxes' text.
    Arguments: the notebook's folder, the texts of the note and manuscript
    boxes, the labels the tree shows."""
    faults = Faults()
    frame = window(app, {"frame"}, "%s - %s" % (APP, root))
    faults.names_in(frame)
    for r, n in (("split pane", "ツリーとテキスト"), ("split pane", "ノートと原稿"),
                 ("tree", "ノートのツリー"), ("tool bar", "ツール バー"),
                 ("status bar", "ステータス バー"), ("menu bar", None)):
        faults.expect(find(frame, r, n), "no %s \"%s\"" % (r, n))
    tree = faults.one(frame, "tree", "ノートのツリー")
    if tree is not None:
        labels = [a.name for a in walk(tree) if role(a) in ("table cell", "tree item")]
        for item in (root,) + items:
            faults.expect(item in labels, "the tree does not show \"%s\": %s" % (item, labels))
    for name, expected in (("ノート", note), ("原稿", manuscript)):
        box = faults.one(frame, "text", name)
        if box is not None:
            shown = text(box)
            faults.expect(shown == expected, "the box %s holds %r, not %r" % (name, shown, expected))
            faults.expect(box.queryText().caretOffset >= 0, "the box %s has no caret" % name)
    buttons = [a.name for a in walk(find(frame, "tool bar")[0])] if find(frame, "tool bar") else []
    faults.expect("上書き保存" in buttons, "the toolbar has no button 上書き保存: %s" % buttons)
    # The menus, opened or not.
    for bar in find(frame, "menu bar"):
        faults.names_in(bar, all_of=True)
        items = [a.name for a in walk(bar, all_of=True) if role(a) == "menu item"]
        faults.expect(any(n.startswith("ノートを検索") for n in items),
                      "the menus have no ノートを検索: %s" % items)
    return faults


@check("caret")
def caret(app, root, box_name, offset):
    """The caret of a text box: the name of the box and its offset."""
    faults = Faults()
    frame = window(app, {"frame"}, "%s - %s" % (APP, root))
    box = faults.one(frame, "text", box_name)
    if box is not None:
        at = box.queryText().caretOffset
        faults.expect(at == int(offset), "the caret of %s is at %d, not %s" % (box_name, at, offset))
    return faults


def extents(acc):
    return acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


@check("bar")
def note_bar(app, root, box_name, *buttons):
    """The bar above a text box: inside the box, clear of its scroll bar, its
    message and each of its buttons (by name) whole inside it."""
    faults = Faults()
    frame = window(app, {"frame"}, "%s - %s" % (APP, root))
    box = faults.one(frame, "text", box_name)
    bars = find(frame, name="ファイルの状態")
    if box is None or not faults.expect(len(bars) == 1, "%d bars, not one" % len(bars)):
        return faults
    bar = bars[0]
    area = extents(box)
    faults.expect(inside(extents(bar), area), "the bar at %s lies outside the box at %s" % (extents(bar), area))
    scrollbars = [extents(s) for s in find(frame, "scroll bar")
                  if extents(s)[2] > 0 and inside(extents(s), area)]
    faults.expect(scrollbars, "the box at %s shows no scroll bar" % (area,))
    for part in [bar] + [a for a in walk(bar) if a is not bar]:
        x, y, w, h = extents(part)
        if w <= 0 or h <= 0:
            continue
        faults.expect(inside((x, y, w, h), extents(bar)),
                      "%s \"%s\" at %s sticks out of the bar at %s" % (role(part), part.name, (x, y, w, h), extents(bar)))
        for sx, sy, sw, sh in scrollbars:
            overlap = x < sx + sw and sx < x + w and y < sy + sh and sy < y + h
            faults.expect(not overlap, "%s \"%s\" at %s lies under the scroll bar at %s"
                          % (role(part), part.name, (x, y, w, h), (sx, sy, sw, sh)))
    shown = [a.name for a in walk(bar) if role(a) == "push button"]
    faults.expect(shown == list(buttons), "the bar's buttons are %s, not %s" % (shown, list(buttons)))
    return faults


@check("search")
def search_bar(app, root, term, *rows):
    """The search bar after a search: its field holds the term, the list its
    rows (each the start of a row's text: a note's heading, "path (N 行)", then
    its lines, "path:line: text"), with the keyboard on the first line."""
    faults = Faults()
    frame = window(app, {"frame"}, "%s - %s" % (APP, root))
    panel = find(frame, name="ノートの検索")
    if not faults.expect(panel, "no search bar \"ノートの検索\""):
        return faults
    faults.names_in(panel[0])
    field = faults.one(panel[0], "text", "検索語")
    if field is not None:
        faults.expect(text(field) == term, "the field holds %r, not %r" % (text(field), term))
    faults.one(panel[0], "check box", "正規表現(R)")
    faults.one(panel[0], "push button", "検索語を消去")
    results = faults.one(panel[0], "list", "検索結果")
    if results is not None:
        shown = [a.name for a in walk(results) if role(a) == "list item"]
        faults.expect(len(shown) == len(rows), "the list shows %s, not %d rows" % (shown, len(rows)))
        for row in rows:
            faults.expect(any(s.startswith(row) for s in shown), "no row %r in %s" % (row, shown))
        faults.expect(results.getState().contains(pyatspi.STATE_FOCUSED), "the list has not the focus")
        chosen = [a.name for a in walk(results)
                  if role(a) == "list item" and a.getState().contains(pyatspi.STATE_SELECTED)]
        lines = [s for s in shown if not s.endswith(" 行)")]
        faults.expect(lines and chosen == lines[:1], "the rows chosen are %s, not the first line" % chosen)
    return faults


@check("messagebox")
def message_box(app, caption, words, *buttons):
    """A question or message: its caption, a text holding the words, its
    buttons by name."""
    faults = Faults()
    box = window(app, {"dialog", "alert"}, caption)
    faults.names_in(box)
    texts = [a.name + " " + (text(a) or "") for a in walk(box) if role(a) in ("label", "text")]
    faults.expect(any(words in t for t in texts), "no text with \"%s\": %s" % (words, texts))
    shown = [a.name for a in walk(box) if role(a) == "push button"]
    faults.expect(sorted(shown) == sorted(buttons), "the buttons are %s, not %s" % (shown, list(buttons)))
    return faults


@check("history")
def history_dialog(app, title, rows, *buttons):
    """The 履歴 dialog of a note: its list of versions with rows rows, the
    differences view, its buttons by name."""
    faults = Faults()
    dialog = window(app, {"dialog"}, title)
    faults.names_in(dialog)
    found = find(dialog, name="版の一覧")
    if faults.expect(len(found) == 1, "no list \"版の一覧\""):
        items = [a for a in walk(found[0]) if role(a) in ("table cell", "tree item", "list item")]
        faults.expect(len(items) >= int(rows), "the list shows %d cells, not %s rows" % (len(items), rows))
    faults.expect(len(find(dialog, name="差分")) == 1, "no view \"差分\"")
    shown = [a.name for a in walk(dialog) if role(a) == "push button"]
    faults.expect(sorted(shown) == sorted(buttons), "the buttons are %s, not %s" % (shown, list(buttons)))
    return faults


def focused_object(app):
    for w in range(app.childCount):
        top = app.getChildAtIndex(w)
        if top is None or not showing(top):
            continue
        for a in walk(top):
            if a.getState().contains(pyatspi.STATE_FOCUSED):
                return a
    return None


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    if argv[1] == "ready":
        pyatspi.Registry.getDesktop(0).childCount
        return 0
    app = application()
    if argv[1] == "focus":
        a = focused_object(app)
        print("%s\t%s\t%s" % (role(a), a.name, text(a) or "") if a is not None else "")
        return 0
    if argv[1] in ("where", "extents") and len(argv) == 4:
        for top in range(app.childCount):
            for a in find(app.getChildAtIndex(top), argv[2], argv[3]):
                x, y, w, h = extents(a)
                print(*((x + w // 2, y + h // 2) if argv[1] == "where" else (x, y, w, h)))
                return 0
        return 1
    if argv[1] == "check" and len(argv) > 2 and argv[2] in CHECKS:
        faults = CHECKS[argv[2]](app, *argv[3:])
        for fault in faults:
            print("a11y: %s: %s" % (argv[2], fault), file=sys.stderr)
        return 1 if faults else 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
