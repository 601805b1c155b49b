#pragma once
// Upper case by the full Unicode mapping, as Python's str.upper has it: "ß"
// becomes "SS", "ǆ" becomes "Ǆ".
#include <string>
#include <string_view>

namespace zelkor {

// The text upper-cased; text that is not valid UTF-8 has only its ASCII
// letters upper-cased.
std::string unicode_upper(std::string_view utf8);

}  // namespace zelkor
