/*
 * Copies a format string while replacing each "{}" in one left-to-right pass: the first takes a,
 * later ones b, and inserted text is not rescanned.
 */
#include "board/message_format.h"

namespace zelkor {

std::string format_message(std::string_view fmt, std::string_view a, std::string_view b) {
    std::string out;
    bool first = true;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '{' && i + 1 < fmt.size() && fmt[i + 1] == '}') {
            out += first ? a : b;
            first = false;
            ++i;
        } else {
            out += fmt[i];
        }
    }
    return out;
}

}  // namespace zelkor
