// Move, Move32, MoveType and to_move.
#include <string>

#include "objects.h"
#include "types/apery_move.h"
#include "records/formats/csa_move.h"
#include "types/moves.h"

namespace zelkor::py {

PyObject* new_move(uint16_t m) { return box<uint16_t>(state.Move, m); }
PyObject* new_move32(uint32_t m) { return box<uint32_t>(state.Move32, m); }
PyObject* new_move_type(uint8_t t) { return box<uint8_t>(state.MoveType, t); }

namespace {

// Both move classes answer the same questions about their low 16 bits.
template <class T>
uint16_t low16(PyObject* self) { return uint16_t(unbox<T>(self)); }

template <class T> PyObject* M_to_usi(PyObject* self, PyObject*) { return text(move_to_usi(low16<T>(self)).view()); }
template <class T> PyObject* M_str(PyObject* self) { return text(move_to_usi(low16<T>(self)).view()); }
template <class T> PyObject* M_is_drop(PyObject* self, PyObject*) { return boolean(is_drop(low16<T>(self))); }
template <class T> PyObject* M_is_promotion(PyObject* self, PyObject*) { return boolean(is_promotion(low16<T>(self))); }
template <class T> PyObject* M_is_normal(PyObject* self, PyObject*) { return boolean(is_valid_board_move(low16<T>(self))); }
template <class T> PyObject* M_to_sq(PyObject* self, void*) { return new_square(to_sq(low16<T>(self))); }
template <class T> PyObject* M_from_sq(PyObject* self, void*) { return new_square(from_sq(low16<T>(self))); }
template <class T> PyObject* M_dropped_piece_type(PyObject* self, void*) {
    uint16_t m = low16<T>(self);
    return is_drop(m) ? new_piece_type(drop_type(m)) : none();
}
template <class T> PyObject* M_move_type(PyObject* self, void*) {
    return new_move_type(uint8_t(move_type(low16<T>(self))));
}

// ---------------------------------------------------------------------------
// Move

PyObject* Move_new(PyTypeObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Move.__new__", {"value"}, 1};
    uint16_t v = 0;
    if (!parse(sig, args, nargs, kwnames, int_arg(v))) return nullptr;
    return new_move(v);
}

PyObject* Move_from_usi(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Move.from_usi", {"usi"}, 1};
    std::string_view usi;
    if (!parse(sig, args, nargs, kwnames, str_arg(usi))) return nullptr;
    auto m = move_from_usi(usi);
    return m ? new_move(*m) : value_error("invalid USI move");
}

PyObject* Move_repr(PyObject* self) { return wrapped_text("Move", move_to_usi(low16<uint16_t>(self)).view()); }

PyObject* Move_to_apery(PyObject* self, PyObject*) { return new_apery_move(to_apery(low16<uint16_t>(self))); }

PyMethodDef Move_methods[] = {
    ZK_CLASSMETHOD("from_usi", Move_from_usi, "from_usi($cls, usi)"),
    ZK_NOARGS("to_usi", M_to_usi<uint16_t>, "to_usi($self)"),
    ZK_NOARGS("is_drop", M_is_drop<uint16_t>, "is_drop($self)"),
    ZK_NOARGS("is_promotion", M_is_promotion<uint16_t>, "is_promotion($self)"),
    ZK_NOARGS("is_normal", M_is_normal<uint16_t>, "is_normal($self)"),
    ZK_NOARGS("to_apery", Move_to_apery, "to_apery($self)"),
    {},
};

PyGetSetDef Move_getset[] = {
    {"to_sq", M_to_sq<uint16_t>, nullptr, nullptr, nullptr},
    {"from_sq", M_from_sq<uint16_t>, nullptr, nullptr, nullptr},
    {"dropped_piece_type", M_dropped_piece_type<uint16_t>, nullptr, nullptr, nullptr},
    {"move_type", M_move_type<uint16_t>, nullptr, nullptr, nullptr},
    {"value", value_getter<uint16_t>, nullptr, nullptr, nullptr},
    {},
};

PyType_Slot Move_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(tp_new<Move_new>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<Boxed<uint16_t>>)},
    {Py_tp_methods, Move_methods},
    {Py_tp_getset, Move_getset},
    {Py_tp_str, reinterpret_cast<void*>(M_str<uint16_t>)},
    {Py_tp_repr, reinterpret_cast<void*>(Move_repr)},
    {Py_tp_hash, reinterpret_cast<void*>(hash_slot<uint16_t>)},
    {Py_nb_int, reinterpret_cast<void*>(int_slot<uint16_t>)},
    {Py_tp_richcompare, reinterpret_cast<void*>(compare_slot<uint16_t, &State::Move, false, &CLASS_ONLY>)},
    {},
};

// ---------------------------------------------------------------------------
// Move32

PyObject* Move32_new(PyTypeObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Move32.__new__", {"value"}, 1};
    uint32_t v = 0;
    if (!parse(sig, args, nargs, kwnames, int_arg(v))) return nullptr;
    return new_move32(v);
}

// Only board moves: no position is consulted, so the piece field stays 0.
PyObject* Move32_from_usi(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Move32.from_usi", {"usi"}, 1};
    std::string_view usi;
    if (!parse(sig, args, nargs, kwnames, str_arg(usi))) return nullptr;
    auto m = move_from_usi(usi);
    if (!m || !is_valid_board_move(*m)) return value_error("invalid USI move");
    return new_move32(*m);
}

PyObject* Move32_repr(PyObject* self) { return wrapped_text("Move32", move_to_usi(low16<uint32_t>(self)).view()); }
PyObject* Move32_to_move(PyObject* self, PyObject*) { return new_move(low16<uint32_t>(self)); }
PyObject* Move32_to_csa(PyObject* self, PyObject*) {
    auto t = move32_to_csa(Move32(unbox<uint32_t>(self)));
    return t ? text(t->view()) : none();
}
PyObject* Move32_to_apery(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Move32.to_apery", {"board"}, 1};
    PyObject* board = nullptr;
    if (!parse(sig, args, nargs, kwnames, object_arg(state.Board, board))) return nullptr;
    return apery_move32_of(board, low16<uint32_t>(self));
}
PyObject* Move32_piece_after_move(PyObject* self, void*) { return new_piece(piece_after(Move32(unbox<uint32_t>(self)))); }

PyMethodDef Move32_methods[] = {
    ZK_CLASSMETHOD("from_usi", Move32_from_usi, "from_usi($cls, usi)"),
    ZK_NOARGS("to_usi", M_to_usi<uint32_t>, "to_usi($self)"),
    ZK_NOARGS("is_drop", M_is_drop<uint32_t>, "is_drop($self)"),
    ZK_NOARGS("is_promotion", M_is_promotion<uint32_t>, "is_promotion($self)"),
    ZK_NOARGS("is_normal", M_is_normal<uint32_t>, "is_normal($self)"),
    ZK_NOARGS("to_move", Move32_to_move, "to_move($self)"),
    ZK_NOARGS("to_csa", Move32_to_csa, "to_csa($self)"),
    ZK_METHOD("to_apery", Move32_to_apery, "to_apery($self, board)"),
    {},
};

PyGetSetDef Move32_getset[] = {
    {"to_sq", M_to_sq<uint32_t>, nullptr, nullptr, nullptr},
    {"from_sq", M_from_sq<uint32_t>, nullptr, nullptr, nullptr},
    {"dropped_piece_type", M_dropped_piece_type<uint32_t>, nullptr, nullptr, nullptr},
    {"move_type", M_move_type<uint32_t>, nullptr, nullptr, nullptr},
    {"piece_after_move", Move32_piece_after_move, nullptr, nullptr, nullptr},
    {"value", value_getter<uint32_t>, nullptr, nullptr, nullptr},
    {},
};

PyType_Slot Move32_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(tp_new<Move32_new>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<Boxed<uint32_t>>)},
    {Py_tp_methods, Move32_methods},
    {Py_tp_getset, Move32_getset},
    {Py_tp_str, reinterpret_cast<void*>(M_str<uint32_t>)},
    {Py_tp_repr, reinterpret_cast<void*>(Move32_repr)},
    {Py_tp_hash, reinterpret_cast<void*>(hash_slot<uint32_t>)},
    {Py_nb_int, reinterpret_cast<void*>(int_slot<uint32_t>)},
    {Py_tp_richcompare, reinterpret_cast<void*>(compare_slot<uint32_t, &State::Move32, false, &CLASS_ONLY>)},
    {},
};

// ---------------------------------------------------------------------------
// MoveType

constexpr const char* MOVE_TYPE_NAMES[] = {"normal", "promotion", "drop"};
constexpr const char* MOVE_TYPE_REPRS[] = {"MoveType.NORMAL", "MoveType.PROMOTION", "MoveType.DROP"};

PyObject* MoveType_new(PyTypeObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"MoveType.__new__", {}, 0};
    if (!parse(sig, args, nargs, kwnames)) return nullptr;
    return new_move_type(0);
}

uint8_t self_type(PyObject* self) { return unbox<uint8_t>(self); }
PyObject* MoveType_is_normal(PyObject* self, PyObject*) { return boolean(self_type(self) == 0); }
PyObject* MoveType_is_promotion(PyObject* self, PyObject*) { return boolean(self_type(self) == 1); }
PyObject* MoveType_is_drop(PyObject* self, PyObject*) { return boolean(self_type(self) == 2); }
PyObject* MoveType_str(PyObject* self) { return PyUnicode_FromString(MOVE_TYPE_NAMES[self_type(self)]); }
PyObject* MoveType_repr(PyObject* self) { return PyUnicode_FromString(MOVE_TYPE_REPRS[self_type(self)]); }
PyObject* MoveType_compare(PyObject* self, PyObject* other, int op) {
    return compare_value(self, other, op, state.MoveType, self_type(self), false, 0, COMPARISON_ONLY);
}

PyMethodDef MoveType_methods[] = {
    ZK_NOARGS("is_normal", MoveType_is_normal, "is_normal($self)"),
    ZK_NOARGS("is_promotion", MoveType_is_promotion, "is_promotion($self)"),
    ZK_NOARGS("is_drop", MoveType_is_drop, "is_drop($self)"),
    {},
};

PyType_Slot MoveType_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(tp_new<MoveType_new>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<Boxed<uint8_t>>)},
    {Py_tp_methods, MoveType_methods},
    {Py_tp_str, reinterpret_cast<void*>(MoveType_str)},
    {Py_tp_repr, reinterpret_cast<void*>(MoveType_repr)},
    {Py_tp_hash, reinterpret_cast<void*>(hash_slot<uint8_t>)},
    {Py_tp_richcompare, reinterpret_cast<void*>(MoveType_compare)},
    {},
};

// ---------------------------------------------------------------------------
// to_move

PyObject* to_move(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"to_move", {"move"}, 1};
    PyObject* move = nullptr;
    if (!parse(sig, args, nargs, kwnames, any_arg(move))) return nullptr;
    if (PyObject_TypeCheck(move, state.Move)) return new_move(unbox<uint16_t>(move));
    if (PyObject_TypeCheck(move, state.Move32)) return new_move(uint16_t(unbox<uint32_t>(move)));
    if (PyLong_Check(move)) {
        auto v = extract_u16_int_arg(move, "move");
        return v ? new_move(*v) : nullptr;
    }
    return type_error("to_move() expects Move, Move32, or int");
}

PyMethodDef to_move_def = ZK_METHOD("to_move", to_move, "to_move(move)");

template <class T>
bool add_specials(PyTypeObject* type, PyObject* (*make)(T)) {
    return add_class_attr(type, "MOVE_NONE", make(MOVE_NONE)) && add_class_attr(type, "MOVE_NULL", make(MOVE_NULL)) &&
           add_class_attr(type, "MOVE_RESIGN", make(MOVE_RESIGN)) && add_class_attr(type, "MOVE_WIN", make(MOVE_WIN)) &&
           add_class_attr(type, "MOVE_END", make(MOVE_END));
}

}  // namespace

bool register_move_type(PyObject* module) {
    state.MoveType = make_type(
        {"zelkor.MoveType", "MoveType()\n--\n\n", sizeof(Boxed<uint8_t>), MoveType_slots, tp_vectorcall<MoveType_new>});
    return state.MoveType && add_class_attr(state.MoveType, "NORMAL", new_move_type(0)) &&
           add_class_attr(state.MoveType, "PROMOTION", new_move_type(1)) &&
           add_class_attr(state.MoveType, "DROP", new_move_type(2)) && add_type(module, state.MoveType);
}

bool register_move(PyObject* module) {
    state.Move = make_type({"zelkor.Move", "Move(value)\n--\n\n", sizeof(Boxed<uint16_t>), Move_slots, tp_vectorcall<Move_new>});
    return state.Move && add_specials<uint16_t>(state.Move, new_move) && add_type(module, state.Move);
}

bool register_move32(PyObject* module) {
    state.Move32 =
        make_type({"zelkor.Move32", "Move32(value)\n--\n\n", sizeof(Boxed<uint32_t>), Move32_slots, tp_vectorcall<Move32_new>});
    return state.Move32 && add_specials<uint32_t>(state.Move32, new_move32) && add_type(module, state.Move32);
}

bool register_to_move(PyObject* module) {
    return add_to_module(module, "to_move", PyCFunction_New(&to_move_def, nullptr));
}

}  // namespace zelkor::py
