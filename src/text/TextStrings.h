#pragma once
// String-table numbers of the text boxes' own questions and reports (their texts
// are in res/strings.inc).
namespace textstrings {

// Reload question: caption, "ファイル", name, question.
inline constexpr int kReloadCaption = 200;
inline constexpr int kReloadPrefix = 201;
inline constexpr int kReloadText = 202;
// A note that is neither UTF-8 nor CP932: opened read-only.
inline constexpr int kReadOnlyCaption = 203;
inline constexpr int kReadOnlyPrefix = 204;
inline constexpr int kReadOnlyText = 205;
// A file not opened as a note: caption, "ファイル", name, why (too large for a
// box, kTooLargeText; no regular file, kNotRegularText).
inline constexpr int kCannotOpenCaption = 206;
inline constexpr int kCannotOpenPrefix = 207;
inline constexpr int kTooLargeText = 208;
// Saving refused: the note is read-only, or holds characters its encoding lacks.
inline constexpr int kCannotSaveCaption = 209;
inline constexpr int kCannotSavePrefix = 210;
inline constexpr int kReadOnlySaveText = 211;
inline constexpr int kUnencodableText = 212;
// A note holding a character the box takes as structure: opened read-only.
inline constexpr int kReservedText = 213;
inline constexpr int kNotRegularText = 214;
// The note's folder is gone: caption, "ファイル", name, question.
inline constexpr int kFolderGoneCaption = 215;
inline constexpr int kFolderGonePrefix = 216;
inline constexpr int kFolderGoneText = 217;
// The note's name holds a link or another entry that was not there when it was
// read, or its folder was replaced: same caption and prefix, question.
inline constexpr int kReplacedText = 240;
// A save over a file another program changed: caption, "ファイル", name, question.
inline constexpr int kOverwriteCaption = 186;
inline constexpr int kOverwritePrefix = 187;
inline constexpr int kOverwriteText = 252;
// The bar: "ファイル" (kReloadPrefix), name, what happened; its buttons.
inline constexpr int kChangedBarText = 253;
inline constexpr int kReloadButton = 254;
inline constexpr int kKeepButton = 255;
inline constexpr int kGoneBarText = 256;
inline constexpr int kSaveBackButton = 257;
inline constexpr int kSaveAsButton = 258;
inline constexpr int kCloseButton = 259;
inline constexpr int kFolderGoneBarText = 260;
// The note's name holds something else now (a link put in its place).
inline constexpr int kReplacedBarText = 284;

}  // namespace textstrings
