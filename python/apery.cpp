// AperyMove and AperyMove32: the move layouts of Apery-derived training data.
#include "board/position/position.h"
#include "objects.h"
#include "types/apery_move.h"

namespace zelkor::py {

PyObject* new_apery_move(uint16_t a) { return box<uint16_t>(state.AperyMove, a); }
PyObject* new_apery_move32(uint32_t a) { return box<uint32_t>(state.AperyMove32, a); }

PyObject* apery_move32_of(PyObject* board, uint16_t move) {
    const Position* pos = read_board(board);
    if (!pos) return nullptr;
    return new_apery_move32(apery_move32_from_move(move, [pos](Square s) { return pos->piece_on(s); }));
}

namespace {

// Both classes answer the same questions about their low 16 bits.
template <class T>
uint16_t low16(PyObject* self) { return uint16_t(unbox<T>(self)); }

template <class T> PyObject* A_to_usi(PyObject* self, PyObject*) { return text(move_to_usi(move_from_apery(low16<T>(self))).view()); }
template <class T> PyObject* A_str(PyObject* self) { return text(move_to_usi(move_from_apery(low16<T>(self))).view()); }
template <class T> PyObject* A_to_move(PyObject* self, PyObject*) { return new_move(move_from_apery(low16<T>(self))); }
template <class T> PyObject* A_is_drop(PyObject* self, PyObject*) { return boolean(apery_is_drop(low16<T>(self))); }
template <class T> PyObject* A_is_promotion(PyObject* self, PyObject*) { return boolean(apery_is_promotion(low16<T>(self))); }
template <class T> PyObject* A_is_normal(PyObject* self, PyObject*) {
    return boolean(is_valid_board_move(move_from_apery(low16<T>(self))));
}
template <class T> PyObject* A_to_sq(PyObject* self, void*) { return new_square(low16<T>(self) & 0x7F); }
template <class T> PyObject* A_from_sq(PyObject* self, void*) {
    unsigned s = apery_source(low16<T>(self));
    return new_square(uint8_t(s <= APERY_DROP_BASE ? s : unsigned(SQ_NONE)));
}
template <class T> PyObject* A_dropped_piece_type(PyObject* self, void*) {
    uint16_t a = low16<T>(self);
    return apery_is_drop(a) ? new_piece_type(uint8_t(apery_source(a) - APERY_DROP_BASE)) : none();
}
template <class T> PyObject* A_move_type(PyObject* self, void*) {
    uint16_t a = low16<T>(self);
    MoveType t = apery_is_drop(a) ? MoveType::DROP : apery_is_promotion(a) ? MoveType::PROMOTION : MoveType::NORMAL;
    return new_move_type(uint8_t(t));
}

#define APERY_COMMON_METHODS(T)                                                   \
    ZK_NOARGS("to_usi", A_to_usi<T>, "to_usi($self)"),                            \
    ZK_NOARGS("to_move", A_to_move<T>, "to_move($self)"),                         \
    ZK_NOARGS("is_drop", A_is_drop<T>, "is_drop($self)"),                         \
    ZK_NOARGS("is_promotion", A_is_promotion<T>, "is_promotion($self)"),          \
    ZK_NOARGS("is_normal", A_is_normal<T>, "is_normal($self)")

#define APERY_COMMON_GETSET(T)                                                    \
    {"to_sq", A_to_sq<T>, nullptr, nullptr, nullptr},                             \
    {"from_sq", A_from_sq<T>, nullptr, nullptr, nullptr},                         \
    {"dropped_piece_type", A_dropped_piece_type<T>, nullptr, nullptr, nullptr},   \
    {"move_type", A_move_type<T>, nullptr, nullptr, nullptr},                     \
    {"value", value_getter<T>, nullptr, nullptr, nullptr}

// ---------------------------------------------------------------------------
// AperyMove

PyObject* AperyMove_new(PyTypeObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"AperyMove.__new__", {"value"}, 1};
    uint16_t v = 0;
    if (!parse(sig, args, nargs, kwnames, int_arg(v))) return nullptr;
    return new_apery_move(v);
}

PyObject* AperyMove_from_usi(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"AperyMove.from_usi", {"usi"}, 1};
    std::string_view usi;
    if (!parse(sig, args, nargs, kwnames, str_arg(usi))) return nullptr;
    auto m = move_from_usi(usi);
    return m ? new_apery_move(to_apery(*m)) : value_error("invalid USI move");
}

PyObject* AperyMove_repr(PyObject* self) {
    return wrapped_text("AperyMove", move_to_usi(move_from_apery(low16<uint16_t>(self))).view());
}

PyMethodDef AperyMove_methods[] = {
    ZK_CLASSMETHOD("from_usi", AperyMove_from_usi, "from_usi($cls, usi)"),
    APERY_COMMON_METHODS(uint16_t),
    {},
};

PyGetSetDef AperyMove_getset[] = {
    APERY_COMMON_GETSET(uint16_t),
    {},
};

PyType_Slot AperyMove_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(tp_new<AperyMove_new>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<Boxed<uint16_t>>)},
    {Py_tp_methods, AperyMove_methods},
    {Py_tp_getset, AperyMove_getset},
    {Py_tp_str, reinterpret_cast<void*>(A_str<uint16_t>)},
    {Py_tp_repr, reinterpret_cast<void*>(AperyMove_repr)},
    {Py_tp_hash, reinterpret_cast<void*>(hash_slot<uint16_t>)},
    {Py_nb_int, reinterpret_cast<void*>(int_slot<uint16_t>)},
    {Py_tp_richcompare, reinterpret_cast<void*>(compare_slot<uint16_t, &State::AperyMove, false, &CLASS_ONLY>)},
    {},
};

// ---------------------------------------------------------------------------
// AperyMove32

uint32_t self32(PyObject* self) { return unbox<uint32_t>(self); }

PyObject* AperyMove32_new(PyTypeObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"AperyMove32.__new__", {"value"}, 1};
    uint32_t v = 0;
    if (!parse(sig, args, nargs, kwnames, int_arg(v))) return nullptr;
    return new_apery_move32(v);
}

PyObject* AperyMove32_repr(PyObject* self) {
    return wrapped_text("AperyMove32", move_to_usi(move_from_apery(low16<uint32_t>(self))).view());
}
PyObject* AperyMove32_to_apery_move(PyObject* self, PyObject*) { return new_apery_move(low16<uint32_t>(self)); }
PyObject* AperyMove32_is_capture(PyObject* self, PyObject*) { return boolean(apery_captured_piece_type(self32(self)) != 0); }

// A value that is no board move keeps its 16 bits; a board move is completed
// against the position, which gives 0 when it does not fit there.
PyObject* AperyMove32_to_move32(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"AperyMove32.to_move32", {"board"}, 1};
    PyObject* board = nullptr;
    if (!parse(sig, args, nargs, kwnames, object_arg(state.Board, board))) return nullptr;
    const Position* pos = read_board(board);
    if (!pos) return nullptr;
    Move m = move_from_apery(low16<uint32_t>(self));
    if (!is_valid_board_move(m)) return new_move32(m);
    return new_move32(pos->move32_from_move(m));
}

PyObject* AperyMove32_piece_type_before(PyObject* self, void*) { return new_piece_type(apery_piece_type_before(self32(self))); }
PyObject* AperyMove32_captured_piece_type(PyObject* self, void*) { return new_piece_type(apery_captured_piece_type(self32(self))); }
PyObject* AperyMove32_piece_type_after(PyObject* self, void*) { return new_piece_type(apery_piece_type_after(self32(self))); }

PyMethodDef AperyMove32_methods[] = {
    APERY_COMMON_METHODS(uint32_t),
    ZK_NOARGS("to_apery_move", AperyMove32_to_apery_move, "to_apery_move($self)"),
    ZK_METHOD("to_move32", AperyMove32_to_move32, "to_move32($self, board)"),
    ZK_NOARGS("is_capture", AperyMove32_is_capture, "is_capture($self)"),
    {},
};

PyGetSetDef AperyMove32_getset[] = {
    APERY_COMMON_GETSET(uint32_t),
    {"piece_type_before", AperyMove32_piece_type_before, nullptr, nullptr, nullptr},
    {"captured_piece_type", AperyMove32_captured_piece_type, nullptr, nullptr, nullptr},
    {"piece_type_after", AperyMove32_piece_type_after, nullptr, nullptr, nullptr},
    {},
};

PyType_Slot AperyMove32_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(tp_new<AperyMove32_new>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<Boxed<uint32_t>>)},
    {Py_tp_methods, AperyMove32_methods},
    {Py_tp_getset, AperyMove32_getset},
    {Py_tp_str, reinterpret_cast<void*>(A_str<uint32_t>)},
    {Py_tp_repr, reinterpret_cast<void*>(AperyMove32_repr)},
    {Py_tp_hash, reinterpret_cast<void*>(hash_slot<uint32_t>)},
    {Py_nb_int, reinterpret_cast<void*>(int_slot<uint32_t>)},
    {Py_tp_richcompare, reinterpret_cast<void*>(compare_slot<uint32_t, &State::AperyMove32, false, &CLASS_ONLY>)},
    {},
};

}  // namespace

bool register_apery_move(PyObject* module) {
    state.AperyMove = make_type({"zelkor.AperyMove", "AperyMove(value)\n--\n\n", sizeof(Boxed<uint16_t>),
                                 AperyMove_slots, tp_vectorcall<AperyMove_new>});
    return state.AperyMove && add_type(module, state.AperyMove);
}

bool register_apery_move32(PyObject* module) {
    state.AperyMove32 = make_type({"zelkor.AperyMove32", "AperyMove32(value)\n--\n\n", sizeof(Boxed<uint32_t>),
                                   AperyMove32_slots, tp_vectorcall<AperyMove32_new>});
    return state.AperyMove32 && add_type(module, state.AperyMove32);
}

}  // namespace zelkor::py
