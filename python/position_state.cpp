// PositionState: a plain, editable snapshot of a position.
#include <string>

#include "board/parser.h"
#include "objects.h"

namespace zelkor::py {

namespace {

using StateObject = BoxedMut<PositionState>;
PositionState& self_state(PyObject* self) { return unbox_mut<PositionState>(self); }

PyObject* new_position_state_object(const PositionState& s) { return box_mut<PositionState>(state.PositionState, s); }

PyObject* from_sfen_text(std::string_view sfen) {
    PositionState s;
    if (auto e = parse_sfen(sfen, s)) return value_error(to_string(*e));
    return new_position_state_object(s);
}

PyObject* PositionState_new(PyTypeObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"PositionState.__new__", {"sfen"}, 0};
    std::optional<std::string_view> sfen;
    if (!parse(sig, args, nargs, kwnames, optional_str_arg(sfen))) return nullptr;
    return sfen ? from_sfen_text(*sfen) : new_position_state_object(PositionState{});
}

PyObject* PositionState_from_sfen(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"PositionState.from_sfen", {"sfen"}, 1};
    std::string_view sfen;
    if (!parse(sig, args, nargs, kwnames, str_arg(sfen))) return nullptr;
    return from_sfen_text(sfen);
}

PyObject* PositionState_to_sfen(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"PositionState.to_sfen", {"include_ply"}, 0};
    bool include_ply = true;
    if (!parse(sig, args, nargs, kwnames, bool_arg(include_ply))) return nullptr;
    SharedBorrow guard(borrow_flag<PositionState>(self));
    if (!guard) return nullptr;
    return text(generate_sfen(self_state(self), include_ply));
}

PyObject* PositionState_piece_on(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"PositionState.piece_on", {"square"}, 1};
    uint8_t sq = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Square, sq)) || !check_board_square(sq)) return nullptr;
    SharedBorrow guard(borrow_flag<PositionState>(self));
    if (!guard) return nullptr;
    return new_piece(self_state(self).board[sq]);
}

PyObject* PositionState_set_piece(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"PositionState.set_piece", {"square", "piece"}, 2};
    uint8_t sq = 0, piece = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Square, sq), value_arg(state.Piece, piece)) ||
        !check_board_square(sq))
        return nullptr;
    MutBorrow guard(borrow_flag<PositionState>(self));
    if (!guard) return nullptr;
    self_state(self).board[sq] = Piece(piece);
    return none();
}

PyObject* PositionState_hand(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"PositionState.hand", {"color"}, 1};
    uint8_t c = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Color, c))) return nullptr;
    SharedBorrow guard(borrow_flag<PositionState>(self));
    if (!guard) return nullptr;
    return new_hand(self_state(self).hands[c & 1].value);
}

PyObject* PositionState_set_hand(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"PositionState.set_hand", {"color", "hand"}, 2};
    uint8_t c = 0;
    Hand hand;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Color, c), mut_value_arg(state.Hand, hand))) return nullptr;
    MutBorrow guard(borrow_flag<PositionState>(self));
    if (!guard) return nullptr;
    self_state(self).hands[c & 1] = hand;
    return none();
}

PyObject* PositionState_copy(PyObject* self, PyObject*) {
    SharedBorrow guard(borrow_flag<PositionState>(self));
    if (!guard) return nullptr;
    return new_position_state_object(self_state(self));
}

PyObject* PositionState_get_side_to_move(PyObject* self, void*) {
    SharedBorrow guard(borrow_flag<PositionState>(self));
    if (!guard) return nullptr;
    return new_color(self_state(self).side_to_move);
}

int PositionState_set_side_to_move(PyObject* self, PyObject* value, void*) {
    if (reject_delete(value)) return -1;
    uint8_t c = 0;
    ValueArg<uint8_t> arg = value_arg(state.Color, c);
    if (!convert(arg, value, "side_to_move")) return -1;
    MutBorrow guard(borrow_flag<PositionState>(self));
    if (!guard) return -1;
    self_state(self).side_to_move = Color(c & 1);
    return 0;
}

PyObject* PositionState_get_ply(PyObject* self, void*) {
    SharedBorrow guard(borrow_flag<PositionState>(self));
    if (!guard) return nullptr;
    return integer(self_state(self).ply);
}

int PositionState_set_ply(PyObject* self, PyObject* value, void*) {
    if (reject_delete(value)) return -1;
    uint32_t ply = 0;
    IntArg<uint32_t> arg = int_arg(ply);
    if (!convert(arg, value, "ply")) return -1;
    if (ply > 65535) {
        PyErr_SetString(PyExc_ValueError, "ply must fit in uint16 range (0..65535)");
        return -1;
    }
    MutBorrow guard(borrow_flag<PositionState>(self));
    if (!guard) return -1;
    self_state(self).ply = uint16_t(ply);
    return 0;
}

PyObject* PositionState_board(PyObject* self, void*) {
    SharedBorrow guard(borrow_flag<PositionState>(self));
    if (!guard) return nullptr;
    Ref list(PyList_New(SQUARE_NB));
    if (!list) return nullptr;
    for (int s = 0; s < SQUARE_NB; ++s) {
        PyObject* p = new_piece(self_state(self).board[s]);
        if (!p) return nullptr;
        PyList_SET_ITEM(list.get(), s, p);
    }
    return list.release();
}

PyObject* PositionState_hands(PyObject* self, void*) {
    SharedBorrow guard(borrow_flag<PositionState>(self));
    if (!guard) return nullptr;
    const PositionState& s = self_state(self);
    Ref black(new_hand(s.hands[BLACK].value)), white(new_hand(s.hands[WHITE].value));
    if (!black || !white) return nullptr;
    return PyTuple_Pack(2, black.get(), white.get());
}

PyObject* PositionState_repr(PyObject* self) {
    SharedBorrow guard(borrow_flag<PositionState>(self));
    if (!guard) return nullptr;
    const PositionState& s = self_state(self);
    std::string r = "PositionState(side_to_move=";
    r += color_display(s.side_to_move);
    r += ", ply=" + std::to_string(s.ply) + ", sfen=" + quoted(generate_sfen(s, true)) + ")";
    return text(r);
}

PyObject* PositionState_compare(PyObject* self, PyObject* other, int op) {
    bool same = PyObject_TypeCheck(other, state.PositionState);
    return compare_contents(same, same && self_state(self) == self_state(other), op,
                            "PositionState only supports == and !=");
}

// The checks run on the state as it stands, exactly as on a Board loaded
// from it; a state that no Board loads is checked all the same.
template <ValidateMode Mode>
PyObject* PositionState_validate(PyObject* self, PyObject*) {
    SharedBorrow guard(borrow_flag<PositionState>(self));
    if (!guard) return nullptr;
    const PositionState& s = self_state(self);
    return validate_result(s.board.data(), s.hands.data(), s.side_to_move, Mode);
}

PyMethodDef PositionState_methods[] = {
    ZK_CLASSMETHOD("from_sfen", PositionState_from_sfen, "from_sfen($cls, sfen)"),
    ZK_METHOD("to_sfen", PositionState_to_sfen, "to_sfen($self, include_ply=True)"),
    ZK_METHOD("piece_on", PositionState_piece_on, "piece_on($self, square)"),
    ZK_METHOD("set_piece", PositionState_set_piece, "set_piece($self, square, piece)"),
    ZK_METHOD("hand", PositionState_hand, "hand($self, color)"),
    ZK_METHOD("set_hand", PositionState_set_hand, "set_hand($self, color, hand)"),
    ZK_NOARGS("validate", PositionState_validate<ValidateMode::FIRST>, "validate($self)"),
    ZK_NOARGS("is_valid", PositionState_validate<ValidateMode::IS_VALID>, "is_valid($self)"),
    ZK_NOARGS("validate_all", PositionState_validate<ValidateMode::ALL>, "validate_all($self)"),
    ZK_NOARGS("copy", PositionState_copy, "copy($self)"),
    ZK_NOARGS("__copy__", PositionState_copy, "__copy__($self)"),
    {},
};

PyGetSetDef PositionState_getset[] = {
    {"side_to_move", PositionState_get_side_to_move, PositionState_set_side_to_move, nullptr, nullptr},
    {"ply", PositionState_get_ply, PositionState_set_ply, nullptr, nullptr},
    {"board", PositionState_board, nullptr, nullptr, nullptr},
    {"hands", PositionState_hands, nullptr, nullptr, nullptr},
    {},
};

PyType_Slot PositionState_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(tp_new<PositionState_new>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<StateObject>)},
    {Py_tp_methods, PositionState_methods},
    {Py_tp_getset, PositionState_getset},
    {Py_tp_repr, reinterpret_cast<void*>(PositionState_repr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(PositionState_compare)},
    {Py_tp_hash, reinterpret_cast<void*>(PyObject_HashNotImplemented)},
    {},
};

}  // namespace

PyObject* new_position_state(const PositionState& s) { return new_position_state_object(s); }

bool register_position_state(PyObject* module) {
    state.PositionState = make_type({"zelkor.PositionState", "PositionState(sfen=None)\n--\n\n", sizeof(StateObject),
                                     PositionState_slots, tp_vectorcall<PositionState_new>});
    return state.PositionState && add_type(module, state.PositionState);
}

}  // namespace zelkor::py
