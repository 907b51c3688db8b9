#pragma once
// Labels are raw name bytes; the widget shows text. A name that is valid UTF-8 is
// shown as it is. One that is not is shown with every byte that does not decode
// written as \xNN (and a backslash as \\), so nothing is lost and an unchanged
// label turns back into exactly the same bytes.
#include <QString>
#include <string>
#include <string_view>

namespace TreeLabel {

QString Display(std::string_view raw);
// The bytes of a label edited from the original name's Display: the parts of
// the original left as they were keep their bytes (an escape of a byte that
// does not decode gives that byte back); what was typed in between is taken as
// typed, as UTF-8, escapes and all.
std::string Bytes(const QString& edited, std::string_view original);

}  // namespace TreeLabel
