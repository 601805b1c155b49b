// Bitboard: a set of squares, exposed for inspection and light editing.
#include <string>

#include "binding.h"
#include "types/bitboard.h"

namespace zelkor::py {

namespace {

// NONE has no bit in a canonical set.
bool check_board_square(Square s) {
    // The Python error is set here, so callers only have to return nullptr when the answer is
    // false.
    if (s < SQUARE_NB) return true;
    PyErr_SetString(PyExc_ValueError, "square must be on board");
    return false;
}

PyObject* Bitboard_new() { return box(EMPTY_BB); }
PyObject* empty() { return box(EMPTY_BB); }
PyObject* all() { return box(ALL_BB); }

Bitboard from_parts(uint64_t low, uint64_t high) { return Bitboard::from_parts(low, high); }

// The check runs first, so square_bb never sees NONE or a higher code.
PyObject* from_square(Square s) { return check_board_square(s) ? box(square_bb(s)) : nullptr; }

// The 81 bits as one number: square i is bit i.
PyObject* packed_int(const Bitboard& b) {
    // Python has no 128-bit C conversion to lean on here, so the two words become Python ints and
    // are joined as (high << 64) | low. With lo = 5 and hi = 1 the result is 2^64 + 5. Each step
    // can fail on allocation; the Ref holders then drop what was made so far and the error already
    // set is passed on.
    uint64_t lo, hi;
    b.packed(lo, hi);
    Ref low(to_python(lo)), high(to_python(hi)), shift(PyLong_FromLong(64));
    if (!low || !high || !shift) return nullptr;
    Ref shifted(PyNumber_Lshift(high.get(), shift.get()));
    return shifted ? PyNumber_Or(shifted.get(), low.get()) : nullptr;
}

// Hands out low() and high() as they are, the same pair from_parts takes, while packed_int goes
// through packed() first. The casts give the varargs call the exact type that "K" reads.
PyObject* parts(const Bitboard& b) {
    return Py_BuildValue("(KK)", (unsigned long long)b.low(), (unsigned long long)b.high());
}
bool is_empty(const Bitboard& b) { return b.is_empty(); }
uint64_t count(const Bitboard& b) { return uint64_t(b.count()); }

PyObject* test(const Bitboard& b, Square s) { return check_board_square(s) ? to_python(b.test(s)) : nullptr; }

// One body serves both set and clear. The square is checked before the set is touched, so a
// refused call leaves it unchanged.
template <bool Set>
PyObject* assign(Bitboard& b, Square s) {
    if (!check_board_square(s)) return nullptr;
    if (Set) b.set(s);
    else b.clear(s);
    return none();
}

// Takes the square out of the caller's own set. An empty set has no lowest bit, so it returns no
// value instead of asking for one.
std::optional<Square> pop_lsb(Bitboard& b) {
    if (b.is_empty()) return std::nullopt;
    return b.pop_lsb();
}

Bitboard flip(const Bitboard& b) { return b.flip_side(); }
Bitboard mirror(const Bitboard& b) { return b.mirror_file(); }

std::string packed_hex(const Bitboard& b) {
    uint64_t lo, hi;
    b.packed(lo, hi);
    char buf[48];
    // The high word is unpadded but the low word is padded to 16 digits, or its leading zeros
    // would be lost: hi = 1, lo = 5 prints 0x10000000000000005, while hi = 0, lo = 5 prints 0x5.
    // The longest text is 34 characters, which fits the buffer.
    int n = hi ? snprintf(buf, sizeof buf, "0x%llx%016llx", (unsigned long long)hi, (unsigned long long)lo)
               : snprintf(buf, sizeof buf, "0x%llx", (unsigned long long)lo);
    return std::string(buf, size_t(n));
}

std::string Bitboard_repr(const Bitboard& b) { return "Bitboard(" + packed_hex(b) + ")"; }

// Rank i on top, file 9 on the left of each line.
std::string Bitboard_str(const Bitboard& b) {
    std::string s = "Bitboard(\n";
    for (int rank = RANK_I; rank >= RANK_A; --rank) {
        s += "  ";
        for (int file = FILE_9; file >= FILE_1; --file) s += b.test(make_square(file, rank)) ? '1' : '0';
        s += '\n';
    }
    s += ')';
    return s;
}

using Methods = ClassMethods<Bitboard>;

PyMethodDef Bitboard_methods[] = {
    Methods::classmethod<"from_parts($cls, low, high)", from_parts>(),
    Methods::classmethod<"from_square($cls, square)", from_square>(),
    Methods::method<"is_empty($self)", is_empty>(),
    Methods::method<"count($self)", count>(),
    Methods::method<"test($self, square)", test>(),
    Methods::method<"set($self, square)", assign<true>>(),
    Methods::method<"clear($self, square)", assign<false>>(),
    Methods::method<"pop_lsb($self)", pop_lsb>(),
    Methods::method<"flip_side($self)", flip>(),
    Methods::method<"mirror_file($self)", mirror>(),
    {},
};

PyGetSetDef Bitboard_getset[] = {
    Methods::getter<"parts", parts>(),
    Methods::getter<"packed", packed_int>(),
    {},
};

// int() runs the same function as the packed getter, so the two agree.
PyType_Slot Bitboard_slots[] = {
    slot<Py_tp_str, Bitboard_str>(),
    slot<Py_tp_repr, Bitboard_repr>(),
    slot<Py_nb_int, packed_int>(),
    {},
};

}  // namespace

bool register_Bitboard(PyObject* module) {
    return add_class<Bitboard>(module, {.name = "Bitboard",
                                       .constructor = Methods::constructor<"Bitboard()", Bitboard_new>(),
                                       .methods = Bitboard_methods,
                                       .getset = Bitboard_getset,
                                       .slots = Bitboard_slots,
                                       .attributes = [](PyTypeObject* t) {
                                           return add_fresh_class_attr(t, "EMPTY", empty) &&
                                                  add_fresh_class_attr(t, "ALL", all);
                                       }});
}

}  // namespace zelkor::py
