#pragma once
// Sbinpack: evaluated lines ("chains") in blocks. Little-endian throughout.
//
//   block   "SBIN"  payload length L u32  chains (L bytes)
//   chain   PackedSfen of the start (32)  stem score i16  stem move u16
//           move number and result u16  move count n u16  n move entries
//
//   move number and result:   bit 15 .. 10   9 .. 0
//                                 result     move number of the start
//
// A move entry is two varints: the move's index in the canonical order of
// the position's legal moves (move_order.h), then the zigzag change of the
// score from the previous one (the stem score before the first move). The
// writer writes one block; a record holds one chain.
#include <cstdint>
#include <optional>
#include <span>

#include "common/bytes.h"
#include "common/error.h"
#include "records/record.h"

namespace zelkor {

// Arguments by kind: SFEN, PACKED_SFEN and UNENCODABLE_POSITION a nested
// error; INVALID_MOVE_INDEX the index read; UNENCODABLE_MOVE the Move32
// value; MISSING_EVAL the move's index in its chain; TOO_MANY_MOVES the
// chain's length; MOVE_NUMBER_TOO_LARGE the move number. The last three
// kinds carry their sentence as both forms.
enum class SbinpackErrorKind : uint8_t {
    INVALID_MAGIC,
    TRUNCATED,
    SFEN,
    PACKED_SFEN,
    INVALID_MOVE_INDEX,
    UNENCODABLE_MOVE,
    MISSING_EVAL,
    UNENCODABLE_POSITION,
    TOO_MANY_MOVES,
    MOVE_NUMBER_TOO_LARGE,
    NO_CHAINS_TO_WRITE,
    NO_CHAINS_FOUND,
    MULTIPLE_CHAINS,
};

inline constexpr ErrorText SBINPACK_ERROR_TEXTS[] = {
    {"invalid sbinpack magic", "InvalidMagic"},
    {"truncated sbinpack data", "Truncated"},
    {"{}", "Sfen({})"},
    {"{}", "PackedSfen({})"},
    {"invalid move index: {}", "InvalidMoveIndex({})"},
    {"unencodable move: {}", "UnencodableMove({})"},
    {"missing eval for chain move {}", "MissingEval({})"},
    {"position cannot be encoded as PackedSfen: {}", "UnencodablePosition({})"},
    {"a chain of {} moves exceeds the 65535 a chain holds", "TooManyMoves({})"},
    {"move number {} exceeds the 1023 a chain holds", "MoveNumberTooLarge({})"},
    {"no chains to serialize", "no chains to serialize"},
    {"no chains found", "no chains found"},
    {"multiple chains not supported", "multiple chains not supported"},
};
constexpr ErrorText error_text(SbinpackErrorKind k) { return SBINPACK_ERROR_TEXTS[size_t(k)]; }
using SbinpackError = Error<SbinpackErrorKind>;

struct SbinpackOptions {
    int16_t stem_score = 0;
    bool include_main = true;
    bool include_variations = false;
};

// One block with the record's main line and, if asked, one chain for every
// variation. Every chain carries the result of the main line. On failure
// `out` is as it was.
std::optional<SbinpackError> write_sbinpack(const GameRecord& record, const SbinpackOptions& options,
                                            ByteWriter& out);

// The record of a buffer that holds exactly one chain, ended by a terminal
// made from the chain's result.
std::optional<SbinpackError> read_sbinpack(std::span<const uint8_t> bytes, std::optional<GameRecord>& out);

}  // namespace zelkor
