#pragma once
// Move lines as KIF and KI2 write them. A KIF line numbers its move and names
// the source square ("  12 同　銀(88)   ( 0:01/00:00:07)"); a KI2 line holds
// several moves that name only the destination and the piece, with the
// words that single the piece out ("▲５七銀右 △３二金").
#include <cstdint>
#include <optional>
#include <string_view>

#include "board/position/position.h"
#include "records/record.h"

namespace zelkor {

// The square of a destination text: "同" (the previous destination, when
// there is one) or a file digit (full-width or ASCII) and a kanji rank.
// Returns the bytes read, 0 when the text starts with no destination.
size_t read_kif_destination(std::string_view text, Square previous, Square& out);

enum class KifMoveStatus : uint8_t {
    MOVE,        // a move, still to be checked against the position
    NOT_A_MOVE,  // no destination and piece after the number: maybe a terminal
    BAD_MOVE,    // a destination and a piece, but nothing that can be read
};

struct KifMove {
    Move move = MOVE_NONE;
    PieceType named = NO_PIECE_TYPE;  // as the line names it, promoted or not
    std::optional<uint32_t> time_ms = {};
};

// Reads a numbered KIF move line; `previous` is the last destination
// (SQ_NONE for none).
KifMoveStatus read_kif_move(std::string_view line, Square previous, KifMove& out);

// Reads a numbered terminal line ("13 中断   ( 0:00/00:00:07)") with `mover`
// to move; nothing when the line has no number and word. A time too large
// for 32-bit milliseconds makes `bad_time` true.
std::optional<SpecialMoveRecord> read_kif_terminal_line(std::string_view line, Color mover, bool& bad_time);

// One KI2 move token, as far as it can be read without the position.
struct Ki2Token {
    bool same = false;        // 同: the previous destination
    Square to = SQ_NONE;
    PieceType named = NO_PIECE_TYPE;
    char32_t horizontal = 0;  // 右, 左, 直 or 0
    char32_t vertical = 0;    // 上 (行 reads as 上), 引, 寄 or 0
    bool promote = false, decline = false, drop = false;
    Square from = SQ_NONE;    // from a "(77)" source, when given
};

// Takes the next token of a KI2 move line (side marks and spaces between
// moves are optional). False at the end of the line; `bad` is set when the
// text there is no move.
bool next_ki2_token(std::string_view& rest, Ki2Token& out, bool& bad);

// The move a token describes in the position; MOVE_NONE when no piece or
// more than one fits its words. `previous` resolves 同.
Move resolve_ki2_token(const Position& pos, const Ki2Token& token, Square previous);

}  // namespace zelkor
