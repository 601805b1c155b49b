// USI `position` commands: an accepted command leaves a consistent position
// whose SFEN, and whose normalised text, read back as the same position;
// undoing the applied moves walks back through consistent positions.
#include "board/position/usi_position.h"
#include "fuzz.h"

using namespace zelkor;
using namespace zelkor::fuzz;

namespace {

Position read_back(std::string_view command, const char* what) {
    Position p;
    auto e = parse_usi_position_inner(command, p);
    FUZZ_CHECK(!e, "%s '%.*s' does not read back: %s", what, int(command.size()), command.data(),
               e->display().c_str());
    return p;
}

// The key is compared besides the state because one side may have reached the position by applying
// moves and the other by loading the result.
void check_same(const Position& a, const Position& b, const char* what) {
    FUZZ_CHECK(a.position_state() == b.position_state() && a.key() == b.key(), "%s: %s (key %016llx) vs %s (%016llx)",
               what, a.sfen().c_str(), (unsigned long long)a.key(), b.sfen().c_str(), (unsigned long long)b.key());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = as_text(data, size);
    Position pos;
    auto error = parse_usi_position_inner(text, pos);

    std::string normalized;
    auto norm_error = normalize_usi_position(text, normalized);
    if (error) {
        // Both must fail with the same message, except that on blank text the reader reports EMPTY
        // while the normaliser succeeds with "startpos".
        FUZZ_CHECK(!error->display().empty(), "empty error message");
        // Blank text is the one input the normaliser answers without reading.
        FUZZ_CHECK(norm_error ? norm_error->display() == error->display()
                              : error->kind == UsiPositionErrorKind::EMPTY && normalized == "startpos",
                   "the reader and the normaliser disagree on '%.*s'", int(size), text.data());
        return 0;
    }
    FUZZ_CHECK(!norm_error, "the normaliser rejects what the reader accepts: %s", norm_error->display().c_str());

    // The walk back to the starting position is done on a copy, since pos needs its history for
    // the undo loop below.
    Position root = pos;
    while (root.state_top() > 0) root.undo_move32(root.last_move());

    std::string sfen = pos.sfen();
    check_same(pos, read_back("sfen " + sfen, "the SFEN"), "the SFEN reads as another position");
    check_same(pos, read_back(normalized, "the normalised text"), "the normalised text reads as another position");
    // Moves are folded into the result: "startpos moves 7g7f" must normalise to the SFEN after
    // 7g7f, with no move list left.
    FUZZ_CHECK(normalized == "startpos" || normalized == sfen, "normalised to '%s', the SFEN is '%s'",
               normalized.c_str(), sfen.c_str());

    // The root decides, not the final position: the incremental check state is exact only when
    // play starts from a position that could arise. The text checks above need no such condition,
    // so they come first.
    if (!could_arise_in_play(root)) return 0;
    check_consistent(pos, "parse_usi_position_inner");
    // One undo for each applied move, checked after every step, brings pos to the root with
    // state_top at 0.
    for (size_t top = pos.state_top(); top > 0; --top) {
        FUZZ_CHECK(!pos.undo_move32(pos.last_move()), "undo refused at depth %zu", top);
        check_consistent(pos, "undo");
    }
    // This needs the loop above to have used up the history. With no last move left to name, a
    // zero move is passed, and the undo must return an error.
    FUZZ_CHECK(pos.undo_move32(Move32(0)).has_value(), "undo below the root accepted");
    return 0;
}
