#include "tree/TreeLabel.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "fs/CodePage.h"
#include "platform/QtBytes.h"

namespace {

// One piece of a shown label and the bytes of the name it stands for: a
// character, an escaped byte (\xNN) or an escaped backslash (\\).
struct Unit {
  qsizetype shown;  // length in the shown text (UTF-16 units)
  std::size_t begin, size;  // bytes of the name
};

bool IsUtf8(std::string_view raw) {
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t n = codepage::Utf8SequenceLength(raw, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// escaped: the name is shown with escapes (it is not UTF-8).
std::vector<Unit> Units(std::string_view raw, bool escaped) {
  std::vector<Unit> units;
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t n = codepage::Utf8SequenceLength(raw, i);
    if (n == 0) {
      units.push_back({4, i, 1});
      ++i;
    } else {
      units.push_back({escaped && raw[i] == '\\' ? 2 : n == 4 ? 2 : 1, i, n});
      i += n;
    }
  }
  return units;
}

}  // namespace

namespace TreeLabel {

QString Display(std::string_view raw) {
  if (IsUtf8(raw)) return qtbytes::FromUtf8(raw);

  static const char kHex[] = "0123456789ABCDEF";
  QString shown;
  std::size_t run = 0;  // start of the pending run of well-formed text
  auto flush = [&](std::size_t end) {
    if (end > run) shown += qtbytes::FromUtf8(raw.substr(run, end - run));
  };
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t n = codepage::Utf8SequenceLength(raw, i);
    if (n == 1 && raw[i] == '\\') {
      flush(i);
      shown += QStringLiteral("\\\\");
      run = ++i;
    } else if (n == 0) {
      flush(i);
      unsigned char b = static_cast<unsigned char>(raw[i]);
      shown += QStringLiteral("\\x");
      shown += QLatin1Char(kHex[b >> 4]);
      shown += QLatin1Char(kHex[b & 15]);
      run = ++i;
    } else {
      i += n;
    }
  }
  flush(raw.size());
  return shown;
}

std::string Bytes(const QString& edited, std::string_view original) {
  const QString shown = Display(original);
  if (edited == shown) return std::string(original);
  const std::vector<Unit> units = Units(original, !IsUtf8(original));
  std::vector<qsizetype> at(units.size() + 1, 0);  // where each unit starts in shown
  for (std::size_t u = 0; u < units.size(); ++u) at[u + 1] = at[u] + units[u].shown;
  const auto matches = [&](qsizetype i, std::size_t u) {
    return i + units[u].shown <= edited.size() &&
           QStringView(edited).mid(i, units[u].shown) == QStringView(shown).mid(at[u], units[u].shown);
  };
  // The most units of the original that the edited text still holds in order
  // (a longest common subsequence; labels are short). kept[i][u]: for the
  // edited text from i and the units from u.
  const std::size_t n = std::size_t(edited.size()), m = units.size();
  std::vector<std::vector<unsigned short>> kept(n + 1, std::vector<unsigned short>(m + 1, 0));
  for (std::size_t i = n + 1; i-- > 0;)
    for (std::size_t u = m + 1; u-- > 0;) {
      if (i == n || u == m) continue;
      unsigned short best = std::max(kept[i + 1][u], kept[i][u + 1]);
      if (matches(qsizetype(i), u))
        best = std::max<unsigned short>(best, kept[i + std::size_t(units[u].shown)][u + 1] + 1);
      kept[i][u] = best;
    }
  // Units kept give their bytes back; everything else in the edited text was
  // typed, and is taken as typed.
  std::string bytes;
  QString typed;
  const auto flushTyped = [&] {
    bytes += qtbytes::ToUtf8(typed);
    typed.clear();
  };
  std::size_t i = 0, u = 0;
  while (i < n) {
    if (u < m && matches(qsizetype(i), u) &&
        kept[i][u] == kept[i + std::size_t(units[u].shown)][u + 1] + 1) {
      flushTyped();
      bytes.append(original.substr(units[u].begin, units[u].size));
      i += std::size_t(units[u].shown);
      ++u;
    } else if (u < m && kept[i][u] == kept[i][u + 1]) {
      ++u;  // a unit of the original that is gone
    } else {
      typed += edited[qsizetype(i)];
      ++i;
    }
  }
  flushTyped();
  return bytes;
}

}  // namespace TreeLabel
