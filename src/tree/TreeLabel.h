#pragma once
// Labels are raw name bytes; the widget shows text. A name that is valid UTF-8 is
// shown as it is. One that is not is shown with every byte that does not decode
// written as \xNN (and a backslash as \\), so nothing is lost and the edited text
// turns back into exactly the same bytes.
#include <QString>
#include <string>
#include <string_view>

namespace TreeLabel {

QString Display(std::string_view raw);
// The bytes of an edited label: \xNN (NN 80-FF) and \\ escapes are undone when
// the text carries at least one \xNN escape; otherwise the text's UTF-8.
std::string Bytes(const QString& shown);

}  // namespace TreeLabel
