#pragma once
// Thinking times as CSA writes them after a move: "T12", "T=12", "T1:30",
// and with CSA 3.0 a fraction of a second, "T12.345".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelkor {

// Seconds of a time text: pieces split at ":", "：", space and U+3000, read
// from the last to the first with the weights 1, 60, 3600, ...; a piece
// that is no unsigned decimal adds nothing and takes no weight. Nothing
// when no piece is a number; sums past 64 bits saturate.
std::optional<uint64_t> parse_time_text(std::string_view text);

// Milliseconds of a time statement: one or more "T", or "T=", then a time
// text or seconds with a fraction of at most three digits. Nothing for any
// other statement and for times past 32 bits of milliseconds.
std::optional<uint32_t> parse_csa_time_token(std::string_view text);

// "T12", or "T12.5" when the time has a fraction of a second.
void append_csa_time(std::string& out, uint32_t ms);

}  // namespace zelkor
