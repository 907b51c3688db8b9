#!/usr/bin/env python3
"""Prints the benchmark run as one table: medians (CPU time) of every case and
the ratios the targets are about, all computed from the same run's JSON files."""
import argparse
import datetime
import json
import os
import re
import subprocess

UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def load(files):
    runs = {}
    for path in files:
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("aggregate_name") != "median":
                    continue
                # A fixed iteration count and the kind of time show in the
                # name; the rows carry neither.
                name = re.sub(r"/iterations:\d+", "", b["run_name"])
                runs[re.sub(r"/(real|manual)_time$", "", name)] = b
    return runs


def seconds(b):
    # Cases measured in wall time (a search reading files, grep as a child,
    # a time taken by hand) say so in their run name.
    if "real_time" in b["run_name"] or "manual_time" in b["run_name"]:
        return b["real_time"] * UNIT[b["time_unit"]]
    return b["cpu_time"] * UNIT[b["time_unit"]]


def show_time(s):
    if s >= 1:
        return f"{s:.2f} s"
    if s >= 1e-3:
        return f"{s * 1e3:.1f} ms"
    if s >= 1e-6:
        return f"{s * 1e6:.0f} us"
    return f"{s * 1e9:.0f} ns"


NOTES_20K = "20,000 notes of 1 KB, 1,000 folders"
NOTES_100K = "100,000 notes of 1 KB, 5,000 folders"

# (run name, case, size). Rows of one group share a ratio rule below.
ROWS = [
    ("BM_StartUp/few", "start-up to a usable window", "6 folders on the way"),
    ("BM_StartUp/large", "start-up to a usable window", "100,000 notes in 5,000 folders"),
    ("BM_StartUp/few_with_data", "start-up to a usable window", "6 folders; 10,000 saves in the history, 100 journals of other notebooks"),
    ("BM_ListFolder", "list a directory (GetEntries)", "10,000 notes"),
    ("BM_SelectFolder", "select a folder: sync, sort, expand, paint", "10,000 notes"),
    ("BM_ReadDecode", "read and decode a note, no widget", "16 MB"),
    ("BM_LoadNote", "load a note into textBox1 and paint", "16 MB"),
    ("BM_LoadNoteLinksShown", "load a note into textBox1 and paint, links shown", "16 MB"),
    ("BM_WriteRename", "write, flush and rename, no widget", "16 MB"),
    ("BM_SaveNote", "save the note from textBox1", "16 MB"),
    ("BM_LoadPeakMemory", "peak memory of loading the note", "16 MB"),
    ("BM_MarkLinks/100000", "mark all links", "100 KB"),
    ("BM_MarkLinks/1000000", "mark all links", "1 MB"),
    ("BM_MarkLinks/10000000", "mark all links", "10 MB"),
    ("BM_KeyPress/1000/1/0", "key press and redraw, links shown", "1 KB"),
    ("BM_KeyPress/1000/1/1", "key press and redraw, links shown", "1 KB in one paragraph"),
    ("BM_KeyPress/10000000/1/0", "key press and redraw, links shown", "10 MB"),
    ("BM_KeyPress/1000/0/0", "key press and redraw, links hidden", "1 KB"),
    ("BM_KeyPress/1000/0/1", "key press and redraw, links hidden", "1 KB in one paragraph"),
    ("BM_KeyPress/10000000/0/0", "key press and redraw, links hidden", "10 MB"),
    ("BM_KeyPressJournaled/1000", "key press and redraw, links shown, journal on", "1 KB"),
    ("BM_KeyPressJournaled/10000000", "key press and redraw, links shown, journal on", "10 MB"),
    ("BM_KeyPressDuringCommit", "key press and redraw, links shown, history committing 16 MB saves", "10 MB"),
    ("BM_TypeAtEnd50", "50 key presses at the end, through the window system, links shown", "10 MB"),
    ("BM_FirstSync/1000", "tree sync, first reading", "1,000 entries"),
    ("BM_FirstSync/10000", "tree sync, first reading", "10,000 entries"),
    ("BM_FirstSync/50000", "tree sync, first reading", "50,000 entries"),
    ("BM_Resync/1000", "tree sync, 1% added and removed", "1,000 entries"),
    ("BM_Resync/10000", "tree sync, 1% added and removed", "10,000 entries"),
    ("BM_Resync/50000", "tree sync, 1% added and removed", "50,000 entries"),
    ("BM_ResyncKeepingOrder/1000", "watched folder read again, order kept, 1% added and removed", "1,000 entries"),
    ("BM_ResyncKeepingOrder/10000", "watched folder read again, order kept, 1% added and removed", "10,000 entries"),
    ("BM_ResyncKeepingOrder/50000", "watched folder read again, order kept, 1% added and removed", "50,000 entries"),
    ("BM_ListEntries/1000", "list the same folder alone (GetEntries)", "1,000 entries"),
    ("BM_ListEntries/10000", "list the same folder alone (GetEntries)", "10,000 entries"),
    ("BM_ListEntries/50000", "list the same folder alone (GetEntries)", "50,000 entries"),
    ("BM_ScanAndMap/posix/102400", "scan and map links (POSIX paths)", "100 KB"),
    ("BM_ScanAndMap/posix/1048576", "scan and map links (POSIX paths)", "1 MB"),
    ("BM_ScanAndMap/posix/10485760", "scan and map links (POSIX paths)", "10 MB"),
    ("BM_ScanAndMap/windows/102400", "scan and map links (Windows paths)", "100 KB"),
    ("BM_ScanAndMap/windows/1048576", "scan and map links (Windows paths)", "1 MB"),
    ("BM_ScanAndMap/windows/10485760", "scan and map links (Windows paths)", "10 MB"),
    ("BM_JournalAppend", "journal: a typed character appended, on the box's thread", "10 MB note"),
    ("BM_JournalAppendParagraph", "journal: a 1 KB paragraph's change appended, on the box's thread", "10 MB note"),
    ("BM_JournalStart/synced:0", "journal: started at the first change, on the box's thread", "10 MB note"),
    ("BM_JournalStart/synced:1", "journal: started until on disk with its base (wall time)", "10 MB note"),
    ("BM_JournalDiscard", "journal: discarded at a save, writer ended, on the box's thread", "10 MB note"),
    ("BM_ReadDecodeNote", "read and decode a note, no widget", "10 MB"),
    ("BM_JournalReplay/scattered:0", "journal: read and replayed, typing at 50 places", "10 MB note, 10,000 edits"),
    ("BM_JournalReplay/scattered:1", "journal: read and replayed, every edit elsewhere", "10 MB note, 10,000 edits"),
    ("BM_JournalFind/others:0", "journal: a notebook's journals found at start-up", "empty folder"),
    ("BM_JournalFind/others:1", "journal: a notebook's journals found at start-up", "100 of other notebooks"),
    ("BM_Rg/20000/0", "rg -l, a literal (wall time)", NOTES_20K),
    ("BM_Grep/20000/0", "grep -rlF, a literal (wall time)", NOTES_20K),
    ("BM_SearchWindow/20000/0/0", "search: Enter to the count shown, a literal (wall time)", NOTES_20K),
    ("BM_Rg/100000/0", "rg -l, a literal (wall time)", NOTES_100K),
    ("BM_Grep/100000/0", "grep -rlF, a literal (wall time)", NOTES_100K),
    ("BM_SearchEngine/100000/0/0", "search: the engine alone, a literal (wall time)", NOTES_100K),
    ("BM_SearchWindow/100000/0/0", "search: Enter to the count shown, a literal (wall time)", NOTES_100K),
    ("BM_SearchWindow/100000/0/1", "search: Enter to the count shown, a literal, CP932 (wall time)", NOTES_100K),
    ("BM_Rg/20000/1", "rg -l, 量子.{0,3}暗号 (wall time)", NOTES_20K),
    ("BM_Grep/20000/1", "grep -rlE, 量子.{0,3}暗号 (wall time)", NOTES_20K),
    ("BM_SearchWindow/20000/1/0", "search: Enter to the count shown, 量子.{0,3}暗号 (wall time)", NOTES_20K),
    ("BM_Rg/100000/1", "rg -l, 量子.{0,3}暗号 (wall time)", NOTES_100K),
    ("BM_Grep/100000/1", "grep -rlE, 量子.{0,3}暗号 (wall time)", NOTES_100K),
    ("BM_SearchWindow/100000/1/0", "search: Enter to the count shown, 量子.{0,3}暗号 (wall time)", NOTES_100K),
    ("BM_Rg/10/2", "rg -l, (a\\|aa)*c (wall time)", "10 MB: lines of 10,000 a"),
    ("BM_Grep/10/2", "grep -rlE, (a\\|aa)*c (wall time)", "10 MB: lines of 10,000 a"),
    ("BM_SearchWindow/10/2/0", "search: Enter to the count shown, (a\\|aa)*c (wall time)", "10 MB: lines of 10,000 a"),
    ("BM_SearchEngine/1/2/0", "search: the engine alone, (a\\|aa)*c (wall time)", "1 MB: lines of 10,000 a"),
    ("BM_SearchEngine/10/2/0", "search: the engine alone, (a\\|aa)*c (wall time)", "10 MB: lines of 10,000 a"),
    ("BM_SearchFirstResult", "search: first results handed over (wall time)", NOTES_100K),
    ("BM_StopInLargeNote", "search: Escape inside a note to the search's end (wall time)", "10 MB note"),
    ("BM_OpenNoteToIdle/hidden", "open a note from the tree, links hidden, to idle (wall time)", "16 MB"),
    ("BM_OpenNoteToIdle/shown", "open a note from the tree, links shown, to idle (wall time)", "16 MB"),
    ("BM_SaveWithoutHistory", "save on the window's thread: write, flush, rename (wall time)", "16 MB"),
    ("BM_SaveWithHistory", "save on the window's thread, history on (wall time)", "16 MB"),
    ("BM_RecorderSaveCall", "the history recorder's call on the window's thread (wall time)", "16 MB"),
    ("BM_HistoryCommitInBackground", "history: from the recorder's call to the commit done (wall time)", "16 MB"),
    ("BM_HistoryRecordSave", "history: the commit alone, Store::RecordSave (wall time)", "16 MB"),
    ("BM_StoreOpen/0", "open a notebook's history", "no saves"),
    ("BM_StoreOpen/10000", "open a notebook's history", "10,000 saves"),
    ("BM_Versions/counted:0", "list a note's versions, lines not counted", "10,000 saves of 100 KB"),
    ("BM_Versions/counted:50", "list a note's versions, lines counted for the newest 50", "10,000 saves of 100 KB"),
    ("BM_Versions/counted:-1", "list a note's versions, every line count", "10,000 saves of 100 KB"),
    ("BM_HistoryDisk1000", "history on disk after 1,000 saves, one line changed each (packed)", "100 KB note"),
]


def size_of(name):
    return float(name.split("/")[-1]) if name.split("/")[-1].isdigit() else None


def ratio(name, runs):
    """(ratio, what it is, target or None) for a row, or None."""
    def t(n):
        return seconds(runs[n]) if n in runs else None

    pairs = {
        "BM_StartUp/large": ("BM_StartUp/few", "x the 6-folder start-up", 1.5),
        "BM_StartUp/few_with_data": ("BM_StartUp/few", "x the start-up with no history", 1.05),
        "BM_SelectFolder": ("BM_ListFolder", "x listing the directory", 3.0),
        "BM_LoadNote": ("BM_ReadDecode", "x read and decode", 3.0),
        "BM_LoadNoteLinksShown": ("BM_LoadNote", "x the load with links hidden", 1.3),
        "BM_SaveNote": ("BM_WriteRename", "x write and rename", 2.0),
        "BM_KeyPress/1000/1/1": ("BM_KeyPress/1000/1/0", "x the 1 KB note", None),
        "BM_KeyPress/10000000/1/0": ("BM_KeyPress/1000/1/0", "x the 1 KB note", 1.5),
        "BM_KeyPress/1000/0/1": ("BM_KeyPress/1000/0/0", "x the 1 KB note", None),
        "BM_KeyPress/10000000/0/0": ("BM_KeyPress/1000/0/0", "x the 1 KB note", 1.5),
        "BM_KeyPressJournaled/1000": ("BM_KeyPress/1000/1/0", "x without the journal", 1.1),
        "BM_KeyPressJournaled/10000000": ("BM_KeyPress/10000000/1/0", "x without the journal", 1.1),
        "BM_KeyPressDuringCommit": ("BM_KeyPress/10000000/1/0", "x with the history idle", 1.1),
        # The notebook search against ripgrep on the same notes in the same run.
        "BM_SearchWindow/20000/0/0": ("BM_Rg/20000/0", "x rg -l", None),
        "BM_SearchEngine/100000/0/0": ("BM_Rg/100000/0", "x rg -l", None),
        "BM_SearchWindow/100000/0/0": ("BM_Rg/100000/0", "x rg -l", 1.0),
        "BM_SearchWindow/100000/0/1": ("BM_SearchWindow/100000/0/0", "x the UTF-8 search", 1.2),
        "BM_SearchWindow/20000/1/0": ("BM_Rg/20000/1", "x rg -l", None),
        "BM_SearchWindow/100000/1/0": ("BM_Rg/100000/1", "x rg -l", None),
        "BM_SearchWindow/10/2/0": ("BM_Rg/10/2", "x rg -l", None),
        "BM_OpenNoteToIdle/shown": ("BM_OpenNoteToIdle/hidden", "x the open with links hidden", 1.2),
        "BM_SaveWithHistory": ("BM_SaveWithoutHistory", "x the save without history", 1.2),
        "BM_StoreOpen/10000": ("BM_StoreOpen/0", "x opening an empty history", 1.5),
        # Typing with the journal on may cost at most 1.1 times typing without it.
        "BM_JournalAppend": ("BM_KeyPress/10000000/0/0", "x a key press in the 10 MB note", 0.1),
        "BM_JournalReplay/scattered:0": ("BM_ReadDecodeNote", "x read and decode", None),
        "BM_JournalReplay/scattered:1": ("BM_ReadDecodeNote", "x read and decode", None),
        "BM_JournalFind/others:1": ("BM_JournalFind/others:0", "x the empty folder", None),
    }
    if name == "BM_SearchFirstResult" and name in runs:
        return t(name) / 0.050, "x 50 ms", 1.0
    if name == "BM_StopInLargeNote" and name in runs:
        return t(name) / 0.100, "x 100 ms", 1.0
    # Linear in the text whatever the pattern: the cost per megabyte of the
    # pattern that defeats backtracking, 10 MB against 1 MB.
    if name == "BM_SearchEngine/10/2/0" and name in runs and "BM_SearchEngine/1/2/0" in runs:
        return (t(name) / 10) / t("BM_SearchEngine/1/2/0"), "x per MB at 1 MB", 1.5
    if name == "BM_LoadPeakMemory" and name in runs:
        return runs[name]["peak_ratio"], "x the file's size", 8.0
    if name in ("BM_HistoryCommitInBackground", "BM_HistoryRecordSave") and name in runs:
        return t(name) / 1.0, "x 1 s", 1.0
    if name == "BM_HistoryDisk1000" and name in runs:
        return runs[name]["disk_bytes"] / (5 << 20), "x 5 MB", 1.0
    if name in pairs:
        base, what, target = pairs[name]
        if t(name) is None or t(base) is None:
            return None
        return t(name) / t(base), what, target
    # Cases over sizes: cost per unit against the smallest size of the group.
    prefix, _, arg = name.rpartition("/")
    smallest = {"BM_MarkLinks": "100000", "BM_FirstSync": "1000", "BM_Resync": "1000",
                "BM_ResyncKeepingOrder": "1000", "BM_ListEntries": "1000"}
    for p, small in smallest.items():
        if prefix == p and arg != small:
            base = f"{p}/{small}"
            break
    else:
        if prefix.startswith("BM_ScanAndMap") and arg != "102400":
            base = f"{prefix}/102400"
        else:
            return None
    if t(name) is None or t(base) is None:
        return None
    per = (t(name) / size_of(name)) / (t(base) / size_of(base))
    # A sync of 50,000 entries may cost at most twice as much per entry as one
    # of 1,000.
    target = 2.0 if prefix in ("BM_FirstSync", "BM_Resync", "BM_ResyncKeepingOrder") and arg == "50000" else None
    return per, "x per unit at the smallest size", target


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kb = int(f.readline().split()[1])
    return f"{os.cpu_count()} cores, {model}, {mem_kb / 1024 / 1024:.1f} GiB memory"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--load-before", default="?")
    ap.add_argument("--load-after", default="?")
    ap.add_argument("--seconds", default="?")
    ap.add_argument("--repetitions", default="?")
    ap.add_argument("files", nargs="+")
    args = ap.parse_args()
    runs = load(args.files)

    print(f"Machine: {machine()}")
    print(f"Date: {datetime.date.today().isoformat()}; load average {args.load_before} before, "
          f"{args.load_after} after; {args.seconds} s in all")
    print(f"Median of {args.repetitions} repetitions, CPU time of the measuring thread.")
    print()
    print("| case | size | median | ratio | target |")
    print("|---|---|---|---|---|")
    missed = 0
    for name, case, size in ROWS:
        if name not in runs:
            continue
        b = runs[name]
        if b.get("error_occurred"):
            print(f"| {case} | {size} | error: {b.get('error_message', '')} | | |")
            missed += 1
            continue
        if name == "BM_LoadPeakMemory":
            median = f"{b['peak_bytes'] / 1048576:.0f} MB"
        elif name == "BM_HistoryDisk1000":
            median = f"{b['disk_bytes'] / 1048576:.2f} MB in {show_time(seconds(b))}"
        else:
            median = show_time(seconds(b))
        r = ratio(name, runs)
        text, target = "", ""
        if r is not None:
            value, what, goal = r
            text = f"{value:.2f} {what}"
            if goal is not None:
                ok = value <= goal
                missed += not ok
                target = f"<= {goal:g}: {'met' if ok else 'MISSED'}"
        print(f"| {case} | {size} | {median} | {text} | {target} |")
    unknown = sorted(set(runs) - {n for n, _, _ in ROWS})
    for name in unknown:
        print(f"| {name} | | {show_time(seconds(runs[name]))} | | |")
    print()
    print("All targets met." if missed == 0 else f"{missed} target(s) missed.")


if __name__ == "__main__":
    main()
