#pragma once
// CSA position lines, both ways: the start position of a record read from
// its "P" statements, and the lines written for a position or a handicap.
//
//   P1-KY-KE-GI-KI-OU-KI-GI-KE-KY     a row: files 9 to 1, "*" empty
//   PI82HI22KA                        the initial position less some pieces
//   P+0055KA00FU00AL                  piece by piece: a square (00 the hand)
//                                     and a name; AL takes all the rest
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "board/position/position.h"
#include "records/formats/csa_error.h"

namespace zelkor {

// One statement of a CSA text and the line it stands on.
struct CsaStatement {
    std::string_view text;
    uint32_t line;
};

// The start SFEN ("... 1") of the "P" statements given in text order.
// Rows build the board when there is any; else the first PI line removes
// pieces from the initial position; else a board given piece by piece
// starts empty; with no "P" statement at all it is the initial position.
// Piece-by-piece statements then place pieces and fill the hands. On
// failure `out` is untouched.
std::optional<CsaError> csa_start_sfen(std::span<const CsaStatement> p_statements, Color side_to_move,
                                       std::string& out);

// The 12 lines of a position, each ending in "\n": nine rows, both hands
// ("P+", "P-", even when empty) and the side to move.
void append_csa_position_lines(std::string& out, const Position& pos);

// The PI line and side line ("PI82HI22KA\n-\n") of the even game or a
// handicap whose SFEN is exactly `sfen`; empty for any other start.
std::string_view csa_handicap_lines(std::string_view sfen);

}  // namespace zelkor
