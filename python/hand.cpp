// Hand: the packed counts of one side's pieces in hand.
#include <string>

#include "binding.h"
#include "types/hand.h"

namespace zelkor::py {

namespace {

// Wraps a mutable Hand for Python: add and sub change the object in place, while count, value and
// the text forms only read it. Every call that takes a piece type goes through check_hand_piece
// first, which sets a ValueError and returns false for a piece that cannot be held. The callers
// then return nullptr to pass that error on.
bool check_hand_piece(PieceType pt) {
    if (is_hand_piece(pt)) return true;
    PyErr_Format(PyExc_ValueError, "piece type %s cannot be converted to a hand piece",
                 std::string(piece_type_usi(pt)).c_str());
    return false;
}

std::string hex(uint32_t v) {
    char buf[16];
    // The longest text is 0x and eight digits, ten characters and a NUL, so it fits in the 16
    // bytes.
    int n = snprintf(buf, sizeof buf, "0x%x", v);
    return std::string(buf, size_t(n));
}

PyObject* Hand_new() { return box(Hand{0}); }

PyObject* count(const Hand& h, PieceType pt) {
    return check_hand_piece(pt) ? to_python(h.count(pt)) : nullptr;
}

// Counts wrap within their fields, as the packed arithmetic does.
template <bool Add>
PyObject* update(Hand& h, PieceType pt, std::optional<uint32_t> amount) {
    if (!check_hand_piece(pt)) return nullptr;
    // An empty amount counts as 1, while an explicit 0 leaves the count as it is.
    if (Add) h.add(pt, amount.value_or(1));
    else h.sub(pt, amount.value_or(1));
    return none();
}

bool is_empty(const Hand& h) { return h.is_empty(); }
uint32_t value(const Hand& h) { return h.value; }
std::string Hand_str(const Hand& h) { return hex(h.value); }
std::string Hand_repr(const Hand& h) { return "Hand(" + hex(h.value) + ")"; }

using Methods = ClassMethods<Hand>;

PyMethodDef Hand_methods[] = {
    Methods::method<"count($self, piece_type)", count>(),
    Methods::method<"add($self, piece_type, amount)", update<true>>(),
    Methods::method<"sub($self, piece_type, amount)", update<false>>(),
    Methods::method<"is_empty($self)", is_empty>(),
    {},
};

PyGetSetDef Hand_getset[] = {
    Methods::getter<"value", value>(),
    {},
};

PyType_Slot Hand_slots[] = {
    slot<Py_tp_str, Hand_str>(),
    slot<Py_tp_repr, Hand_repr>(),
    slot<Py_nb_int, value>(),
    {},
};

}  // namespace

// ZERO is made anew on each read because a Hand is mutable: with one shared object,
// Hand.ZERO.add(...) would change zero for everyone.
bool register_Hand(PyObject* module) {
    return add_class<Hand>(module, {.name = "Hand",
                                   .constructor = Methods::constructor<"Hand()", Hand_new>(),
                                   .methods = Hand_methods,
                                   .getset = Hand_getset,
                                   .slots = Hand_slots,
                                   .attributes = [](PyTypeObject* t) { return add_fresh_class_attr(t, "ZERO", Hand_new); }});
}

}  // namespace zelkor::py
