#pragma once
// Training rows straight from record files. Every game of a file has its main
// line replayed, and the position before each move becomes one HCPE or
// PackedSfenValue record, with the position's key beside it for
// deduplication. A whole file is one call, so that a collection converts
// with no interpreter step per position.
//
// Row fields: the position; the move's engine evaluation (0 when it has
// none); the move played (AperyMove in HCPE, Move in PackedSfenValue); in
// PackedSfenValue the move number and the GameResult code of the main line's
// terminal (7 when it has none). HCPE's gameResult says who won: 1 black,
// 2 white, 0 draw, whatever way the game was decided, so a game won on time
// or by declaration counts as won; a game with no winner and no draw has no
// HCPE rows.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "records/record.h"

namespace zelkor {

// The files a collection holds. Text formats are UTF-8, already decoded.
enum class RecordFormat : uint8_t { KIF, KI2, CSA, PACK, SBINPACK };
enum class RowLayout : uint8_t { HCPE, PACKED_SFEN_VALUE };
// Whose positions become rows: the side to move of the position.
enum class RowSide : uint8_t { BOTH, BLACK, WHITE, WINNER };

// Bit r of `results` keeps games whose main line ends in GameResult r; the
// bit NO_RESULT_BIT keeps those with no terminal.
constexpr unsigned NO_RESULT_BIT = 31;
constexpr uint32_t ALL_RESULTS = 0xFFFFFFFFu;

struct RowFilter {
    uint64_t min_moves = 0;  // main-line moves a game needs
    uint32_t results = ALL_RESULTS;
    RowSide side = RowSide::BOTH;
};

// Why a game gave no rows, when it was read well.
enum class RowSkip : uint8_t { NONE, MIN_MOVES, RESULT, NO_OUTCOME };
constexpr size_t ROW_SKIP_COUNT = 4;

struct TrainingRows {
    std::vector<uint8_t> bytes;  // records back to back
    std::vector<uint64_t> keys;  // one position key per record
    uint64_t games = 0;          // games read, skipped ones included
    std::array<uint64_t, ROW_SKIP_COUNT> skipped{};  // games by reason; NONE unused
};

// Arguments by kind: READ the reader's error, shown as itself, behind the
// prefix the Python readers give it; NO_GAMES none; UNENCODABLE_POSITION the
// move number and the encoder's reason; MOVE_NUMBER_TOO_LARGE the number;
// ILLEGAL_MOVE the move in USI and its move number.
enum class TrainingRowsErrorKind : uint8_t {
    READ,
    PACK,
    SBINPACK,
    NO_GAMES,
    UNENCODABLE_POSITION,
    MOVE_NUMBER_TOO_LARGE,
    ILLEGAL_MOVE,
};

inline constexpr ErrorText TRAINING_ROWS_ERROR_TEXTS[] = {
    {"{}", "Read({})"},
    {"pack: {}", "Pack({})"},
    {"sbinpack: {}", "Sbinpack({})"},
    {"no games found", "NoGames"},
    {"cannot encode the position before move {}: {}", "UnencodablePosition { ply: {}, reason: {} }"},
    {"move number {} does not fit in 16 bits", "MoveNumberTooLarge({})"},
    {"illegal move {} at move number {}", "IllegalMove { move: {}, ply: {} }"},
};
constexpr ErrorText error_text(TrainingRowsErrorKind k) { return TRAINING_ROWS_ERROR_TEXTS[size_t(k)]; }
using TrainingRowsError = Error<TrainingRowsErrorKind>;

constexpr size_t row_size(RowLayout layout) { return layout == RowLayout::HCPE ? 38 : 40; }

// Appends the rows of one game. On failure `out` is as it was.
std::optional<TrainingRowsError> append_game_rows(const GameRecord& record, RowLayout layout, const RowFilter& filter,
                                                  TrainingRows& out, RowSkip* skip = nullptr);

// Appends the rows of every game of a file. On failure (a game that does not
// read or encode) `out` is as it was: a file counts whole or not at all.
std::optional<TrainingRowsError> append_file_rows(std::string_view data, RecordFormat format, RowLayout layout,
                                                  const RowFilter& filter, TrainingRows& out);

}  // namespace zelkor
