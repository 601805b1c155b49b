// SFEN text into PositionState and Position: a rejected text leaves the
// position as it was; an accepted one writes back to a text that reads as
// the same position with the same key.
#include "board/initial_positions.h"
#include "board/position/material.h"
#include "fuzz.h"

using namespace zelkor;
using namespace zelkor::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = as_text(data, size);
    InitialPosition named = initial_position_from_sfen(text);
    FUZZ_CHECK(named == InitialPosition::OTHER || initial_position_sfen(named) == text,
               "'%.*s' is taken for initial position %d", int(size), text.data(), int(named));

    // A position with history, so that a load that half-happened shows.
    Position pos = start_position(0);
    pos.apply_move32(pos.move32_from_move(*move_from_usi("7g7f")));
    Snapshot before(pos);

    PositionState state;
    state.ply = 77;
    const PositionState untouched = state;
    auto parse_error = parse_sfen(text, state);
    auto load_error = pos.set_sfen(text);
    // A text that reads may still hold more pieces than a load accepts.
    FUZZ_CHECK(load_error == (parse_error ? parse_error : check_material(state)),
               "parse_sfen and set_sfen disagree on '%.*s'", int(size), text.data());

    if (load_error) {
        FUZZ_CHECK(!parse_error || state == untouched, "parse_sfen wrote into its output on failure");
        check_unchanged(before, pos, "a rejected set_sfen");
        SfenErrorKind k = load_error->kind;
        FUZZ_CHECK(k != SfenErrorKind::TRAILING_TOKEN && k != SfenErrorKind::INVALID_MOVE,
                   "the SFEN reader never produces kind %d", int(k));
        FUZZ_CHECK(!to_string(*load_error).empty(), "empty error text");
        return 0;
    }

    check_consistent(pos, "set_sfen");
    FUZZ_CHECK(pos.state_top() == 0, "a load keeps history");
    FUZZ_CHECK(pos.position_state() == state, "the position differs from the state it was read from");

    std::string written = pos.sfen();
    FUZZ_CHECK(written == generate_sfen(state), "the position and state writers disagree: %s vs %s",
               written.c_str(), generate_sfen(state).c_str());
    PositionState reread;
    auto e = parse_sfen(written, reread);
    FUZZ_CHECK(!e, "written SFEN '%s' of '%.*s' does not read back: %s", written.c_str(), int(size), text.data(),
               to_string(*e).c_str());
    FUZZ_CHECK(reread == state, "written SFEN '%s' of '%.*s' reads as another position", written.c_str(),
               int(size), text.data());

    Position again;
    again.set_sfen(written);
    FUZZ_CHECK(again.key() == pos.key(), "same position, different key: %s", written.c_str());
    return 0;
}
