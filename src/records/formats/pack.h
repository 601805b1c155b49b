#pragma once
// Pack: evaluated games back to back, with no file header. One game:
//
//   start state   u8       1: the even-game start; 0: a custom start follows
//   (custom)      32 + 2   HuffmanCodedPos, move number u16
//   moves         4 each   pack move u16, score i16
//   terminal      u16      0x0000 draw, 0x0081 black won, 0x0102 white won
//   end reason    u8
//
// A pack move is not the program's Move: the promotion flag is bit 14, and a
// drop is an origin of 80 + piece type:
//
//   bit 15   14      13 .. 7                     6 .. 0
//       0    promo   from square, or 80 + type   to square
//
// The terminal marker writes the outcome into both square fields, which no
// move can do. Little-endian throughout.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "common/bytes.h"
#include "common/error.h"
#include "records/record.h"

namespace zelkor {

enum class PackOutcome : uint8_t { DRAW, BLACK_WIN, WHITE_WIN };

// Why a game ended, as its stream byte. Bytes 7..9 and 14..255 have no
// name: they are reserved and kept as they are.
enum class PackEndReason : uint8_t {
    RESIGN = 0,
    REPETITION_DRAW = 1,
    MAX_MOVES = 2,
    INTERRUPT = 3,
    TIME_UP = 4,
    ILLEGAL_MOVE = 5,
    REPETITION_CHECK = 6,
    WIN_CSA24 = 10,
    DRAW_CSA24 = 11,
    WIN_CSA27 = 12,
    WIN_TRY_RULE = 13,
};

// Arguments by kind: INVALID_START_STATE the byte; INVALID_TERMINAL_MARKER
// the value as four hex digits; INVALID_MOVE the move's index and its value
// in hex; ILLEGAL_MOVE those and the SFEN of the position; MISSING_EVAL the
// index; INCONSISTENT_OUTCOME the outcome's and the end reason's names;
// START_POSITION a nested SFEN or HuffmanCodedPos error shown as itself;
// UNENCODABLE_START the encoder's reason.
enum class PackErrorKind : uint8_t {
    TRUNCATED,
    INVALID_START_STATE,
    INVALID_TERMINAL_MARKER,
    INVALID_MOVE,
    ILLEGAL_MOVE,
    MISSING_EVAL,
    NO_TERMINAL,
    INCONSISTENT_OUTCOME,
    START_POSITION,
    UNENCODABLE_START,
};

inline constexpr ErrorText PACK_ERROR_TEXTS[] = {
    {"truncated pack data", "Truncated"},
    {"invalid pack start state: {}", "InvalidStartState({})"},
    {"invalid pack terminal marker: 0x{}", "InvalidTerminalMarker(0x{})"},
    {"invalid pack move at ply {}: 0x{}", "InvalidMove { ply: {}, raw: 0x{} }"},
    {"illegal pack move at ply {}: 0x{} on {}", "IllegalMove { ply: {}, raw: 0x{}, sfen: {} }"},
    {"missing eval for record move {}", "MissingEval({})"},
    {"pack export requires a terminal result", "MissingTerminal"},
    {"inconsistent pack outcome: result={}, reason={}", "InconsistentOutcome { result: {}, reason: {} }"},
    {"{}", "StartPosition({})"},
    {"start position cannot be encoded as HuffmanCodedPos: {}", "UnencodableStart({})"},
};
constexpr ErrorText error_text(PackErrorKind k) { return PACK_ERROR_TEXTS[size_t(k)]; }
using PackError = Error<PackErrorKind>;

// "resign", "win_csa27", ...; the decimal byte for a reserved reason.
std::string pack_end_reason_text(PackEndReason reason);

// Appends the pack game of a record: its main line, which must end in a
// terminal, every move legal and evaluated. On failure `out` is as it was.
std::optional<PackError> append_pack_game(const GameRecord& record, ByteWriter& out);

// Decodes every game of a buffer in order, handing each to `on_game`, which
// may take it; it returns false to stop (then so does the call, with no
// error). The first malformed game ends the call with its error.
std::optional<PackError> read_pack(std::span<const uint8_t> bytes,
                                   const std::function<bool(GameRecord&&)>& on_game);

}  // namespace zelkor
