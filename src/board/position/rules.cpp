/*
 * Answers legality, mate and repetition queries, choosing the color-specific legality test by side
 * to move.
 */
#include "board/movegen/generate.h"
#include "board/position/position.h"

namespace zelkor {

bool Position::is_legal_move32(Move32 m) const {
    return side_to_move_ == BLACK ? is_legal_move32_for<BLACK>(m) : is_legal_move32_for<WHITE>(m);
}

bool Position::is_legal_move(Move m) const {
    return side_to_move_ == BLACK ? is_legal_move_for<BLACK>(m, false) : is_legal_move_for<WHITE>(m, false);
}

bool Position::is_mated() const {
    MoveList list;
    return generate_legal(*this, list) == 0;
}

RepetitionState Position::repetition_state() const {
    RepetitionState r = state().repetition_state;
    // A dominated or dominating hand counts at once; other verdicts wait for three earlier
    // occurrences, so the fourth appearance reports them.
    if (r == RepetitionState::SUPERIOR || r == RepetitionState::INFERIOR) return r;
    return state().repetition_count >= 3 ? r : RepetitionState::NONE;
}

}  // namespace zelkor
