// CSA move tokens against a position: the first byte picks the position, the
// rest is the token. A completed move writes back to a token that completes
// to the same move; applying it follows the legal list, and undoing it
// restores the position.
#include "board/movegen/generate.h"
#include "board/position/position.h"
#include "fuzz.h"
#include "records/formats/csa_move.h"

using namespace zelkor;
using namespace zelkor::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    // The byte wraps over the ten start positions, so 13 picks index 3. Empty input reads as 0 and
    // leaves an empty token.
    Position pos = start_position(in.u8());
    std::string_view token = in.rest();
    Snapshot before(pos);

    Move32 m = move_from_csa(pos, token);
    check_unchanged(before, pos, "move_from_csa");
    // Zero means the token completed to no move. The unchanged check runs first so that it covers
    // refused tokens too.
    if (m == 0) return 0;

    Color us = pos.side_to_move();
    FUZZ_CHECK(is_valid_board_move(m), "'%.*s' completes to the undecodable %u", int(token.size()), token.data(),
               unsigned(m));
    FUZZ_CHECK(color_of(piece_after(m)) == us && type_of(piece_after(m)) != NO_PIECE_TYPE,
               "'%.*s' completes to %08x, not a piece of the side to move", int(token.size()), token.data(),
               unsigned(m));
    // The piece field starts at bit 16, so with bits 21 and up clear it holds 0 to 31.
    FUZZ_CHECK((m >> 21) == 0 && !(is_drop(m) && is_promotion(m)), "'%.*s' completes to malformed %08x",
               int(token.size()), token.data(), unsigned(m));

    auto csa = move32_to_csa(m);
    FUZZ_CHECK(csa, "%08x from '%.*s' has no CSA text", unsigned(m), int(token.size()), token.data());
    // The token must complete to the same move with and without the sign of the side to move.
    std::string signed_token(1, us == BLACK ? '+' : '-');
    signed_token += csa->view();
    for (std::string_view t : {csa->view(), std::string_view(signed_token)})
        FUZZ_CHECK(move_from_csa(pos, t) == m, "'%.*s' -> %08x -> '%.*s' -> %08x", int(token.size()), token.data(),
                   unsigned(m), int(t.size()), t.data(), unsigned(move_from_csa(pos, t)));

    LegalMoveList legal(pos);
    bool listed = false;
    // Comparing full Move32 values makes the piece field count as well as the 16-bit move.
    for (Move x : legal) listed |= pos.move32_from_generated(x) == m;
    bool accepted = pos.is_legal_move32(m);
    FUZZ_CHECK(accepted == listed, "%08x from '%.*s': is_legal_move32 %d, in the legal list %d", unsigned(m),
               int(token.size()), token.data(), accepted, listed);
    // Completing does not imply legality, so an unlisted move ends here, once both answers agree.
    if (!accepted) return 0;

    // Asked before the move is applied, because afterwards the side to move is the opponent, whose
    // in_check() must match.
    bool check = pos.gives_check(m);
    // apply_if_legal can write to its argument, so a copy keeps m for the comparison and the undo.
    Move32 applied = m;
    FUZZ_CHECK(pos.apply_if_legal(applied) && applied == m, "legal %08x applied as %08x", unsigned(m),
               unsigned(applied));
    check_consistent(pos, "apply of a CSA move");
    FUZZ_CHECK(pos.in_check() == check, "gives_check said %d after '%.*s'", check, int(token.size()), token.data());
    // undo_move32 returns an optional error; empty means success.
    FUZZ_CHECK(!pos.undo_move32(m), "undo refused");
    check_consistent(pos, "undo of a CSA move");
    check_unchanged(before, pos, "apply then undo");
    return 0;
}
