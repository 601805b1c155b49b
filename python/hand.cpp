// Hand: the packed counts of one side's pieces in hand.
#include <string>

#include "objects.h"
#include "types/hand.h"

namespace zelkor::py {

PyObject* new_hand(uint32_t h) { return box_mut<Hand>(state.Hand, Hand{h}); }

namespace {

Hand& self_hand(PyObject* self) { return unbox_mut<Hand>(self); }

bool check_hand_piece(uint8_t pt) {
    if (is_hand_piece(pt)) return true;
    PyErr_Format(PyExc_ValueError, "piece type %s cannot be converted to a hand piece",
                 std::string(piece_type_usi(pt)).c_str());
    return false;
}

std::string hex(uint32_t v) {
    char buf[16];
    int n = snprintf(buf, sizeof buf, "0x%x", v);
    return std::string(buf, size_t(n));
}

PyObject* Hand_new(PyTypeObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Hand.__new__", {}, 0};
    if (!parse(sig, args, nargs, kwnames)) return nullptr;
    return new_hand(0);
}

PyObject* Hand_count(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Hand.count", {"piece_type"}, 1};
    uint8_t pt = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.PieceType, pt)) || !check_hand_piece(pt)) return nullptr;
    return integer(self_hand(self).count(PieceType(pt)));
}

template <bool Add>
PyObject* Hand_update(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{Add ? "Hand.add" : "Hand.sub", {"piece_type", "amount"}, 2};
    uint8_t pt = 0;
    std::optional<uint32_t> amount;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.PieceType, pt), optional_int_arg(amount)) ||
        !check_hand_piece(pt))
        return nullptr;
    MutBorrow guard(borrow_flag<Hand>(self));
    if (!guard) return nullptr;
    if (Add) self_hand(self).add(PieceType(pt), amount.value_or(1));
    else self_hand(self).sub(PieceType(pt), amount.value_or(1));
    return none();
}

PyObject* Hand_is_empty(PyObject* self, PyObject*) { return boolean(self_hand(self).is_empty()); }
PyObject* Hand_value(PyObject* self, void*) { return integer(self_hand(self).value); }
PyObject* Hand_int(PyObject* self) { return integer(self_hand(self).value); }
PyObject* Hand_str(PyObject* self) { return text(hex(self_hand(self).value)); }
PyObject* Hand_repr(PyObject* self) { return wrapped_text("Hand", hex(self_hand(self).value)); }

PyMethodDef Hand_methods[] = {
    ZK_METHOD("count", Hand_count, "count($self, piece_type)"),
    ZK_METHOD("add", Hand_update<true>, "add($self, piece_type, amount)"),
    ZK_METHOD("sub", Hand_update<false>, "sub($self, piece_type, amount)"),
    ZK_NOARGS("is_empty", Hand_is_empty, "is_empty($self)"),
    {},
};

PyGetSetDef Hand_getset[] = {
    {"value", Hand_value, nullptr, nullptr, nullptr},
    {},
};

PyType_Slot Hand_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(tp_new<Hand_new>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<BoxedMut<Hand>>)},
    {Py_tp_methods, Hand_methods},
    {Py_tp_getset, Hand_getset},
    {Py_tp_str, reinterpret_cast<void*>(Hand_str)},
    {Py_tp_repr, reinterpret_cast<void*>(Hand_repr)},
    {Py_nb_int, reinterpret_cast<void*>(Hand_int)},
    {},
};

}  // namespace

bool register_hand(PyObject* module) {
    state.Hand = make_type({"zelkor.Hand", "Hand()\n--\n\n", sizeof(BoxedMut<Hand>), Hand_slots, tp_vectorcall<Hand_new>});
    return state.Hand && add_class_attr(state.Hand, "ZERO", new_hand(0)) && add_type(module, state.Hand);
}

}  // namespace zelkor::py
