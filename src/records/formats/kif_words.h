#pragma once
// The words KIF and KI2 share: the start positions named by 手合割, the
// terminal words of move lines, the closing sentence (まで…), and the times
// in brackets and on 消費時間 lines.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/record.h"
#include "types/color.h"

namespace zelkor {

// The SFEN of a start position named by 手合割 (exact name), or nothing.
std::optional<std::string_view> handicap_sfen(std::string_view name);
// The 手合割 name of a start SFEN (byte for byte), or nothing.
std::optional<std::string_view> handicap_name(std::string_view sfen);

// A terminal word of a move line ("投了", "千日手", ...): its kind, and the
// result it implies when `mover` is to move. Any other word is an UNKNOWN
// terminal of that name.
SpecialMoveRecord terminal_from_kif_word(std::string_view word, Color mover);
// The word a writer puts on the terminal's move line.
std::string_view kif_terminal_word(const SpecialMoveRecord& terminal);
// A terminal word at the start of `text`: up to the first space or opening
// bracket, where a move line's time follows.
std::string_view leading_terminal_word(std::string_view text);
// An opening bracket, "(" or "（", at byte i of s.
bool is_open_bracket(std::string_view s, size_t i);

// Reads a closing sentence "まで64手で後手の勝ち" with `mover` to move after
// the last move; nothing when it names no ending.
std::optional<SpecialMoveRecord> terminal_from_kif_summary(std::string_view line, Color mover);
// The closing sentence of a line of `plies` moves ending in `terminal`,
// with `mover` to move.
std::string format_kif_summary(const SpecialMoveRecord& terminal, Color mover, uint64_t plies);

struct KifTime {
    bool ok = true;                      // false: a time too large for 32-bit milliseconds
    std::optional<uint32_t> ms = {};     // absent when the text holds no number
};
// Reads "1:02:03", "00:31", " 0:01" (colons full-width or not, spaces
// allowed): the numbers from the last are seconds, minutes, hours, ...
KifTime parse_kif_time_text(std::string_view text);
// Reads a "消費時間" line: the numbers after the word, weighted as above;
// a total of zero is no time.
KifTime parse_kif_time_line(std::string_view line);

}  // namespace zelkor
