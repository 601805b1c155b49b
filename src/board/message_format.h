#pragma once

#include <string>
#include <string_view>

namespace zelkor {

// Fills the "{}" marks of a message-table entry with a, then b.
std::string format_message(std::string_view fmt, std::string_view a, std::string_view b = {});

}  // namespace zelkor
