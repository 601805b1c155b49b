// Bitboard: a set of squares, exposed for inspection and light editing.
#include <string>

#include "objects.h"
#include "types/bitboard.h"

namespace zelkor::py {

PyObject* new_bitboard(uint64_t low, uint64_t high) { return box_mut<Bitboard>(state.Bitboard, Bitboard(low, high)); }

namespace {

Bitboard& self_bb(PyObject* self) { return unbox_mut<Bitboard>(self); }
PyObject* new_bb(Bitboard b) { return new_bitboard(b.low(), b.high()); }

// NONE has no bit in a canonical set.
bool board_square_arg(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                      Square& out) {
    uint8_t s = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Square, s))) return false;
    if (!check_board_square(s)) return false;
    out = Square(s);
    return true;
}

PyObject* Bitboard_new(PyTypeObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Bitboard.__new__", {}, 0};
    if (!parse(sig, args, nargs, kwnames)) return nullptr;
    return new_bb(EMPTY_BB);
}

PyObject* Bitboard_from_parts(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Bitboard.from_parts", {"low", "high"}, 2};
    uint64_t low = 0, high = 0;
    if (!parse(sig, args, nargs, kwnames, int_arg(low), int_arg(high))) return nullptr;
    return new_bb(Bitboard::from_parts(low, high));
}

PyObject* Bitboard_from_square(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Bitboard.from_square", {"square"}, 1};
    Square s;
    if (!board_square_arg(sig, args, nargs, kwnames, s)) return nullptr;
    return new_bb(square_bb(s));
}

PyObject* packed_int(Bitboard b) {
    uint64_t lo, hi;
    b.packed(lo, hi);
    Ref low(integer(lo)), high(integer(hi)), shift(PyLong_FromLong(64));
    if (!low || !high || !shift) return nullptr;
    Ref shifted(PyNumber_Lshift(high.get(), shift.get()));
    return shifted ? PyNumber_Or(shifted.get(), low.get()) : nullptr;
}

PyObject* Bitboard_parts(PyObject* self, void*) {
    Bitboard b = self_bb(self);
    return Py_BuildValue("(KK)", (unsigned long long)b.low(), (unsigned long long)b.high());
}
PyObject* Bitboard_packed(PyObject* self, void*) { return packed_int(self_bb(self)); }
PyObject* Bitboard_int(PyObject* self) { return packed_int(self_bb(self)); }
PyObject* Bitboard_is_empty(PyObject* self, PyObject*) { return boolean(self_bb(self).is_empty()); }
PyObject* Bitboard_count(PyObject* self, PyObject*) { return integer(uint64_t(self_bb(self).count())); }

PyObject* Bitboard_test(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Bitboard.test", {"square"}, 1};
    Square s;
    if (!board_square_arg(sig, args, nargs, kwnames, s)) return nullptr;
    return boolean(self_bb(self).test(s));
}

template <bool Set>
PyObject* Bitboard_assign(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{Set ? "Bitboard.set" : "Bitboard.clear", {"square"}, 1};
    Square s;
    if (!board_square_arg(sig, args, nargs, kwnames, s)) return nullptr;
    MutBorrow guard(borrow_flag<Bitboard>(self));
    if (!guard) return nullptr;
    if (Set) self_bb(self).set(s);
    else self_bb(self).clear(s);
    return none();
}

PyObject* Bitboard_pop_lsb(PyObject* self, PyObject*) {
    MutBorrow guard(borrow_flag<Bitboard>(self));
    if (!guard) return nullptr;
    Bitboard& b = self_bb(self);
    if (b.is_empty()) return none();
    return new_square(b.pop_lsb());
}

PyObject* Bitboard_flip_side(PyObject* self, PyObject*) { return new_bb(self_bb(self).flip_side()); }
PyObject* Bitboard_mirror_file(PyObject* self, PyObject*) { return new_bb(self_bb(self).mirror_file()); }

std::string packed_hex(Bitboard b) {
    uint64_t lo, hi;
    b.packed(lo, hi);
    char buf[48];
    int n = hi ? snprintf(buf, sizeof buf, "0x%llx%016llx", (unsigned long long)hi, (unsigned long long)lo)
               : snprintf(buf, sizeof buf, "0x%llx", (unsigned long long)lo);
    return std::string(buf, size_t(n));
}

PyObject* Bitboard_repr(PyObject* self) { return wrapped_text("Bitboard", packed_hex(self_bb(self))); }

// Rank i on top, file 9 on the left of each line.
PyObject* Bitboard_str(PyObject* self) {
    const Bitboard& b = self_bb(self);
    std::string s = "Bitboard(\n";
    for (int rank = RANK_I; rank >= RANK_A; --rank) {
        s += "  ";
        for (int file = FILE_9; file >= FILE_1; --file) s += b.test(make_square(file, rank)) ? '1' : '0';
        s += '\n';
    }
    s += ')';
    return text(s);
}

PyMethodDef Bitboard_methods[] = {
    ZK_CLASSMETHOD("from_parts", Bitboard_from_parts, "from_parts($cls, low, high)"),
    ZK_CLASSMETHOD("from_square", Bitboard_from_square, "from_square($cls, square)"),
    ZK_NOARGS("is_empty", Bitboard_is_empty, "is_empty($self)"),
    ZK_NOARGS("count", Bitboard_count, "count($self)"),
    ZK_METHOD("test", Bitboard_test, "test($self, square)"),
    ZK_METHOD("set", Bitboard_assign<true>, "set($self, square)"),
    ZK_METHOD("clear", Bitboard_assign<false>, "clear($self, square)"),
    ZK_NOARGS("pop_lsb", Bitboard_pop_lsb, "pop_lsb($self)"),
    ZK_NOARGS("flip_side", Bitboard_flip_side, "flip_side($self)"),
    ZK_NOARGS("mirror_file", Bitboard_mirror_file, "mirror_file($self)"),
    {},
};

PyGetSetDef Bitboard_getset[] = {
    {"parts", Bitboard_parts, nullptr, nullptr, nullptr},
    {"packed", Bitboard_packed, nullptr, nullptr, nullptr},
    {},
};

PyType_Slot Bitboard_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(tp_new<Bitboard_new>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<BoxedMut<Bitboard>>)},
    {Py_tp_methods, Bitboard_methods},
    {Py_tp_getset, Bitboard_getset},
    {Py_tp_str, reinterpret_cast<void*>(Bitboard_str)},
    {Py_tp_repr, reinterpret_cast<void*>(Bitboard_repr)},
    {Py_nb_int, reinterpret_cast<void*>(Bitboard_int)},
    {},
};

}  // namespace

bool register_bitboard(PyObject* module) {
    state.Bitboard = make_type(
        {"zelkor.Bitboard", "Bitboard()\n--\n\n", sizeof(BoxedMut<Bitboard>), Bitboard_slots, tp_vectorcall<Bitboard_new>});
    return state.Bitboard && add_class_attr(state.Bitboard, "EMPTY", new_bb(EMPTY_BB)) &&
           add_class_attr(state.Bitboard, "ALL", new_bb(ALL_BB)) && add_type(module, state.Bitboard);
}

}  // namespace zelkor::py
