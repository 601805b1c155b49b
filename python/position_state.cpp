// PositionState: a plain, editable snapshot of a position.
#include <string>

#include "binding.h"
#include "board/parser.h"
#include "validation.h"

namespace zelkor::py {

namespace {

// Exposes a position snapshot to Python as a mutable object that can be built from SFEN text or
// empty, edited piece by piece, and turned back into text. Setters store values without judging
// whether the position makes sense; that is left to the validation methods, which read the same
// board, hands and side to move. Square arguments pass through one range check before they index
// the board, and the board and hands properties build new containers from the current state.
bool check_board_square(Square s) {
    if (s < SQUARE_NB) return true;
    PyErr_SetString(PyExc_ValueError, "square must be on board");
    return false;
}

PyObject* from_sfen_text(std::string_view sfen) {
    PositionState s;
    // Parsing fills a local state, so a text that fails partway yields a ValueError and no
    // half-filled object.
    if (auto e = parse_sfen(sfen, s)) return raise_value_error(to_string(*e));
    return box(s);
}

// None or a missing argument gives a default-constructed state, whereas an empty string is still
// handed to the parser.
PyObject* PositionState_new(std::optional<std::string_view> sfen) {
    return sfen ? from_sfen_text(*sfen) : box(PositionState{});
}

std::string to_sfen(const PositionState& s, bool include_ply) { return generate_sfen(s, include_ply); }

PyObject* piece_on(const PositionState& s, Square sq) { return check_board_square(sq) ? box(s.board[sq]) : nullptr; }

PyObject* set_piece(PositionState& s, Square sq, Piece piece) {
    if (!check_board_square(sq)) return nullptr;
    // Overwrites whatever stood on the square and leaves the hands alone, so a captured piece has
    // to be added with set_hand.
    s.board[sq] = piece;
    return none();
}

Hand hand(const PositionState& s, Color c) { return s.hands[c]; }
void set_hand(PositionState& s, Color c, Hand h) { s.hands[c] = h; }
// Returning by value gives the caller a separate state: later edits to either one do not show in
// the other. It serves both copy() and __copy__.
PositionState copy(const PositionState& s) { return s; }

Color side_to_move(const PositionState& s) { return s.side_to_move; }
void set_side_to_move(PositionState& s, Color c) { s.side_to_move = c; }

uint16_t ply(const PositionState& s) { return s.ply; }
// The parameter is wider than the field so that 65536 is seen and refused instead of wrapping to
// 0. On refusal the old ply stays.
bool set_ply(PositionState& s, uint32_t ply) {
    if (ply > 0xFFFF) {
        PyErr_SetString(PyExc_ValueError, "ply must fit in uint16 range (0..65535)");
        return false;
    }
    s.ply = uint16_t(ply);
    return true;
}

PyObject* board(const PositionState& s) {
    Ref list(PyList_New(SQUARE_NB));
    if (!list) return nullptr;
    for (int sq = 0; sq < SQUARE_NB; ++sq) {
        PyObject* p = box(s.board[sq]);
        if (!p) return nullptr;
        // PyList_SET_ITEM takes over the reference to p, so p is not released here. If a later box
        // fails, dropping the list frees the items already stored.
        PyList_SET_ITEM(list.get(), sq, p);
    }
    return list.release();
}

PyObject* hands(const PositionState& s) {
    Ref black(box(s.hands[BLACK])), white(box(s.hands[WHITE]));
    if (!black || !white) return nullptr;
    // PyTuple_Pack takes its own references, so the two Refs still release theirs. Black comes
    // first.
    return PyTuple_Pack(2, black.get(), white.get());
}

std::string repr(const PositionState& s) {
    return "PositionState(side_to_move=" + std::string(color_display(s.side_to_move)) +
           ", ply=" + std::to_string(s.ply) + ", sfen=" + quoted(generate_sfen(s, true)) + ")";
}

// The checks run on the state as it stands, exactly as on a Board loaded
// from it; a state that no Board loads is checked all the same.
PyObject* validate_first(const PositionState& s) { return first_issue(s.board.data(), s.hands.data(), s.side_to_move); }
// validate yields a value that tests true when it finds an issue, hence the negation.
bool is_valid(const PositionState& s) { return !validate(s.board.data(), s.hands.data(), s.side_to_move); }
ValidationReport validate_every(const PositionState& s) {
    return validate_all(s.board.data(), s.hands.data(), s.side_to_move);
}

using Methods = ClassMethods<PositionState>;

PyMethodDef PositionState_methods[] = {
    Methods::classmethod<"from_sfen($cls, sfen)", from_sfen_text>(),
    Methods::method<"to_sfen($self, include_ply=True)", to_sfen>(),
    Methods::method<"piece_on($self, square)", piece_on>(),
    Methods::method<"set_piece($self, square, piece)", set_piece>(),
    Methods::method<"hand($self, color)", hand>(),
    Methods::method<"set_hand($self, color, hand)", set_hand>(),
    Methods::method<"validate($self)", validate_first>(),
    Methods::method<"is_valid($self)", is_valid>(),
    Methods::method<"validate_all($self)", validate_every>(),
    Methods::method<"copy($self)", copy>(),
    Methods::method<"__copy__($self)", copy>(),
    {},
};

// board and hands have no setter: changing the returned list does not touch the state, and edits
// go through set_piece and set_hand.
PyGetSetDef PositionState_getset[] = {
    Methods::property<"side_to_move", side_to_move, set_side_to_move>(),
    Methods::property<"ply", ply, set_ply>(),
    Methods::getter<"board", board>(),
    Methods::getter<"hands", hands>(),
    {},
};

PyType_Slot PositionState_slots[] = {
    slot<Py_tp_repr, repr>(),
    {},
};

}  // namespace

bool register_PositionState(PyObject* module) {
    return add_class<PositionState, contents_family()>(
        module, {.name = "PositionState",
                 .constructor = Methods::constructor<"PositionState(sfen=None)", PositionState_new>(),
                 .methods = PositionState_methods,
                 .getset = PositionState_getset,
                 .slots = PositionState_slots});
}

}  // namespace zelkor::py
