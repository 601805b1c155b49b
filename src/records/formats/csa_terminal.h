#pragma once
// CSA terminal markers ("%TORYO", "%-ILLEGAL_ACTION", ...) and the terminals
// they stand for. Most markers say what happened to the side to move; the
// ILLEGAL_ACTION pair names the side that fouled with its sign.
#include <optional>
#include <string>
#include <string_view>

#include "records/record.h"

namespace zelkor {

// The terminal of a marker statement met with `side` to move; its raw text
// is the marker. `comment` is the terminal's comment: a server that judged
// a "%KACHI" declaration invalid says so there ("summary:illegal kachi:...")
// and the declarer then loses by the foul.
SpecialMoveRecord csa_terminal(std::string_view marker, Color side, std::optional<std::string_view> comment);

// The marker to write for `t` with `side` to move: its own raw marker or the
// marker of its kind when that reads back as the same kind and result; else
// one that keeps at least its winner.
std::string csa_terminal_marker(const SpecialMoveRecord& t, Color side);

}  // namespace zelkor
