#pragma once
// Training entries from a record: one PackedSfenValue per evaluated move of
// the lines asked for, holding the position before the move, the move's
// evaluation, the move, the move number and the result of the main line.
// Entries come in pre-order with first children first: the main line, then
// the variations, those branching deepest first.
#include <cstdint>
#include <optional>
#include <vector>

#include "common/default_init_vector.h"
#include "common/error.h"
#include "records/formats/training_records.h"
#include "records/record.h"

namespace zelkor {

// Arguments by kind: SFEN a nested SFEN error, shown as itself;
// MISSING_EVAL and ILLEGAL_MOVE the node id and the move in USI;
// MOVE_NUMBER_TOO_LARGE the move number and the node id;
// UNENCODABLE_POSITION the node id and the encoder's reason.
enum class PsvEntriesErrorKind : uint8_t { SFEN, MISSING_EVAL, ILLEGAL_MOVE, MOVE_NUMBER_TOO_LARGE, UNENCODABLE_POSITION };

inline constexpr ErrorText PSV_ENTRIES_ERROR_TEXTS[] = {
    {"{}", "Sfen({})"},
    {"to_psv: missing eval at node_id={} (move={})", "MissingEval { node_id: {}, move: {} }"},
    {"to_psv: illegal move at node_id={} (move={})", "IllegalMove { node_id: {}, move: {} }"},
    {"to_psv: move number {} at node_id={} does not fit in 16 bits", "MoveNumberTooLarge { ply: {}, node_id: {} }"},
    {"to_psv: cannot encode position as PackedSfen at node_id={}: {}", "UnencodablePosition { node_id: {}, reason: {} }"},
};
constexpr ErrorText error_text(PsvEntriesErrorKind k) { return PSV_ENTRIES_ERROR_TEXTS[size_t(k)]; }
using PsvEntriesError = Error<PsvEntriesErrorKind>;

struct PsvLines {
    bool include_main = true;
    bool include_variations = false;
};

// On failure `out` holds no meaningful entries.
std::optional<PsvEntriesError> collect_record_psv_entries(const GameRecord& record, PsvLines lines,
                                                          DefaultInitVector<PackedSfenValueRecord>& out);

}  // namespace zelkor
