// Color, PieceType, Piece and Square: one-byte values.
#include "objects.h"

#include <string>

#include "binding.h"
#include "types/color.h"
#include "types/piece.h"
#include "types/square.h"

namespace zelkor::py {

PyObject* new_color(uint8_t c) { return box<uint8_t>(state.Color, c); }
PyObject* new_piece_type(uint8_t pt) { return box<uint8_t>(state.PieceType, pt); }
PyObject* new_piece(uint8_t p) { return box<uint8_t>(state.Piece, p); }
PyObject* new_square(uint8_t s) { return box<uint8_t>(state.Square, s); }

namespace {

uint8_t self_value(PyObject* self) { return unbox<uint8_t>(self); }

// Calls str.lower / str.upper: the case rules of these parsers are Unicode's.
Ref str_method(PyObject* s, const char* method) { return Ref(PyObject_CallMethod(s, method, nullptr)); }

// ---------------------------------------------------------------------------
// Color

PyObject* Color_new(PyTypeObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Color.__new__", {"value"}, 1};
    std::optional<int8_t> v;
    if (!parse(sig, args, nargs, kwnames, optional_int_arg(v))) return nullptr;
    if (v && *v != 0 && *v != 1) return value_error("invalid color value");
    return new_color(v.value_or(0));
}

PyObject* Color_from_usi(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Color.from_usi", {"usi"}, 1};
    std::string_view usi;
    PyObject* usi_obj = nullptr;
    if (!parse(sig, args, nargs, kwnames, str_arg(usi, usi_obj))) return nullptr;
    Ref lower = str_method(usi_obj, "lower");
    if (!lower) return nullptr;
    std::string_view l = PyUnicode_AsUTF8(lower.get());
    if (l == "b" || l == "black") return new_color(BLACK);
    if (l == "w" || l == "white") return new_color(WHITE);
    return value_error("invalid color string: " + std::string(usi));
}

PyObject* Color_flip(PyObject* self, PyObject*) { return new_color(self_value(self) ^ 1); }
PyObject* Color_is_black(PyObject* self, PyObject*) { return boolean(self_value(self) == 0); }
PyObject* Color_is_white(PyObject* self, PyObject*) { return boolean(self_value(self) != 0); }
PyObject* Color_str(PyObject* self) { return text(color_display(Color(self_value(self)))); }
PyObject* Color_repr(PyObject* self) { return wrapped_text("Color", color_display(Color(self_value(self)))); }

PyMethodDef Color_methods[] = {
    ZK_CLASSMETHOD("from_usi", Color_from_usi, "from_usi($cls, usi)"),
    ZK_NOARGS("flip", Color_flip, "flip($self)"),
    ZK_NOARGS("is_black", Color_is_black, "is_black($self)"),
    ZK_NOARGS("is_white", Color_is_white, "is_white($self)"),
    {},
};

PyGetSetDef value_getset[] = {
    {"value", value_getter<uint8_t>, nullptr, nullptr, nullptr},
    {},
};

PyType_Slot Color_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(tp_new<Color_new>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<Boxed<uint8_t>>)},
    {Py_tp_methods, Color_methods},
    {Py_tp_getset, value_getset},
    {Py_tp_str, reinterpret_cast<void*>(Color_str)},
    {Py_tp_repr, reinterpret_cast<void*>(Color_repr)},
    {Py_tp_hash, reinterpret_cast<void*>(hash_slot<uint8_t>)},
    {Py_nb_int, reinterpret_cast<void*>(int_slot<uint8_t>)},
    {Py_tp_richcompare, reinterpret_cast<void*>(compare_slot<uint8_t, &State::Color, true, &COMPARISON_ONLY>)},
    {},
};

// ---------------------------------------------------------------------------
// PieceType

PyObject* PieceType_new(PyTypeObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"PieceType.__new__", {"value"}, 1};
    std::optional<int8_t> v;
    if (!parse(sig, args, nargs, kwnames, optional_int_arg(v))) return nullptr;
    if (v && (*v < 0 || *v > 15)) return value_error("invalid piece type value");
    return new_piece_type(v.value_or(0));
}

PyObject* raise_piece_type_parse(std::string_view s) {
    return value_error("invalid piece type: " + std::string(s));
}

PyObject* PieceType_from_usi(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"PieceType.from_usi", {"usi"}, 1};
    std::string_view usi;
    if (!parse(sig, args, nargs, kwnames, str_arg(usi))) return nullptr;
    auto pt = parse_piece_type(usi);
    return pt ? new_piece_type(*pt) : raise_piece_type_parse(usi);
}

PyObject* PieceType_str(PyObject* self) { return text(piece_type_usi(self_value(self))); }
PyObject* PieceType_repr(PyObject* self) { return wrapped_text("PieceType", piece_type_usi(self_value(self))); }
PyObject* PieceType_to_usi(PyObject* self, PyObject*) { return PieceType_str(self); }
PyObject* PieceType_is_promotable(PyObject* self, PyObject*) { return boolean(is_promotable(PieceType(self_value(self)))); }
PyObject* PieceType_is_promoted(PyObject* self, PyObject*) { return boolean(self_value(self) >= PRO_PAWN); }
PyObject* PieceType_promote(PyObject* self, PyObject*) { return new_piece_type(promote(PieceType(self_value(self)))); }
PyObject* PieceType_demote(PyObject* self, PyObject*) { return new_piece_type(demote(PieceType(self_value(self)))); }

PyMethodDef PieceType_methods[] = {
    ZK_CLASSMETHOD("from_usi", PieceType_from_usi, "from_usi($cls, usi)"),
    ZK_NOARGS("to_usi", PieceType_to_usi, "to_usi($self)"),
    ZK_NOARGS("is_promotable", PieceType_is_promotable, "is_promotable($self)"),
    ZK_NOARGS("is_promoted", PieceType_is_promoted, "is_promoted($self)"),
    ZK_NOARGS("promote", PieceType_promote, "promote($self)"),
    ZK_NOARGS("demote", PieceType_demote, "demote($self)"),
    {},
};

PyType_Slot PieceType_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(tp_new<PieceType_new>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<Boxed<uint8_t>>)},
    {Py_tp_methods, PieceType_methods},
    {Py_tp_getset, value_getset},
    {Py_tp_str, reinterpret_cast<void*>(PieceType_str)},
    {Py_tp_repr, reinterpret_cast<void*>(PieceType_repr)},
    {Py_tp_hash, reinterpret_cast<void*>(hash_slot<uint8_t>)},
    {Py_nb_int, reinterpret_cast<void*>(int_slot<uint8_t>)},
    {Py_tp_richcompare, reinterpret_cast<void*>(compare_slot<uint8_t, &State::PieceType, true, &COMPARISON_ONLY>)},
    {},
};

// ---------------------------------------------------------------------------
// Piece

PyObject* Piece_new(PyTypeObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Piece.__new__", {"value"}, 1};
    std::optional<int8_t> v;
    if (!parse(sig, args, nargs, kwnames, optional_int_arg(v))) return nullptr;
    if (v && *v != 0 && !(*v > 0 && *v < 32 && (*v & 15) != 0)) return value_error("invalid piece value");
    return new_piece(v.value_or(0));
}

PyObject* Piece_from_color_type(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Piece.from_color_type", {"color", "piece_type"}, 2};
    uint8_t c = 0, pt = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Color, c), value_arg(state.PieceType, pt))) return nullptr;
    return new_piece(uint8_t((c << 4) | pt));
}

PyObject* Piece_from_usi(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Piece.from_usi", {"usi"}, 1};
    PyObject* usi = nullptr;
    std::string_view s;
    if (!parse(sig, args, nargs, kwnames, str_arg(s, usi))) return nullptr;
    if (s == " ") return new_piece(NO_PIECE);
    bool promoted = !s.empty() && s[0] == '+';
    Ref rest(PyUnicode_Substring(usi, promoted ? 1 : 0, PY_SSIZE_T_MAX));
    if (!rest) return nullptr;
    bool white = PyUnicode_GET_LENGTH(rest.get()) > 0 && Py_UNICODE_ISLOWER(PyUnicode_READ_CHAR(rest.get(), 0));
    Ref upper = str_method(rest.get(), "upper");
    if (!upper) return nullptr;
    std::string name = promoted ? "+" : "";
    name += PyUnicode_AsUTF8(upper.get());
    auto pt = parse_piece_type(name);
    if (!pt) return raise_piece_type_parse(name);
    return new_piece(uint8_t((white << 4) | *pt));
}

PyObject* Piece_str(PyObject* self) { return text(piece_usi(self_value(self))); }
PyObject* Piece_repr(PyObject* self) { return wrapped_text("Piece", piece_usi(self_value(self))); }
PyObject* Piece_is_promoted(PyObject* self, PyObject*) { return boolean((self_value(self) & 15) >= 9); }
PyObject* Piece_promote(PyObject* self, PyObject*) { return new_piece(promote(Piece(self_value(self)))); }
PyObject* Piece_unpromoted_piece(PyObject* self, PyObject*) {
    uint8_t p = self_value(self);
    return new_piece((p & 15) == KING ? p : uint8_t(p & ~8));
}
PyObject* Piece_base_piece_type(PyObject* self, PyObject*) {
    uint8_t pt = self_value(self) & 15;
    return new_piece_type(pt == KING ? uint8_t(KING) : uint8_t(pt & 7));
}
PyObject* Piece_color(PyObject* self, void*) { return new_color((self_value(self) >> 4) & 1); }
PyObject* Piece_piece_type(PyObject* self, void*) { return new_piece_type(self_value(self) & 15); }

PyMethodDef Piece_methods[] = {
    ZK_CLASSMETHOD("from_color_type", Piece_from_color_type, "from_color_type($cls, color, piece_type)"),
    ZK_CLASSMETHOD("from_usi", Piece_from_usi, "from_usi($cls, usi)"),
    ZK_NOARGS("is_promoted", Piece_is_promoted, "is_promoted($self)"),
    ZK_NOARGS("promote", Piece_promote, "promote($self)"),
    ZK_NOARGS("unpromoted_piece", Piece_unpromoted_piece, "unpromoted_piece($self)"),
    ZK_NOARGS("base_piece_type", Piece_base_piece_type, "base_piece_type($self)"),
    {},
};

PyGetSetDef Piece_getset[] = {
    {"color", Piece_color, nullptr, nullptr, nullptr},
    {"piece_type", Piece_piece_type, nullptr, nullptr, nullptr},
    {"value", value_getter<uint8_t>, nullptr, nullptr, nullptr},
    {},
};

PyType_Slot Piece_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(tp_new<Piece_new>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<Boxed<uint8_t>>)},
    {Py_tp_methods, Piece_methods},
    {Py_tp_getset, Piece_getset},
    {Py_tp_str, reinterpret_cast<void*>(Piece_str)},
    {Py_tp_repr, reinterpret_cast<void*>(Piece_repr)},
    {Py_tp_hash, reinterpret_cast<void*>(hash_slot<uint8_t>)},
    {Py_nb_int, reinterpret_cast<void*>(int_slot<uint8_t>)},
    {Py_tp_richcompare, reinterpret_cast<void*>(compare_slot<uint8_t, &State::Piece, true, &COMPARISON_ONLY>)},
    {},
};

// ---------------------------------------------------------------------------
// Square

PyObject* Square_new(PyTypeObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Square.__new__", {"value"}, 1};
    std::optional<int8_t> v;
    if (!parse(sig, args, nargs, kwnames, optional_int_arg(v))) return nullptr;
    if (v && (*v < 0 || *v > SQ_NONE)) return value_error("invalid square value");
    return new_square(v.value_or(SQ_NONE));
}

PyObject* Square_from_usi(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Square.from_usi", {"usi"}, 1};
    std::string_view usi;
    if (!parse(sig, args, nargs, kwnames, str_arg(usi))) return nullptr;
    Square sq;
    if (auto e = parse_square(usi, sq)) return value_error(to_string(*e));
    return new_square(sq);
}

PyObject* Square_from_index(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Square.from_index", {"idx"}, 1};
    uint64_t idx = 0;
    if (!parse(sig, args, nargs, kwnames, int_arg(idx))) return nullptr;
    if (idx >= SQUARE_NB) return value_error("square index out of range");
    return new_square(uint8_t(idx));
}

PyObject* Square_str(PyObject* self) { return text(square_usi(self_value(self)).view()); }
PyObject* Square_repr(PyObject* self) { return wrapped_text("Square", square_usi(self_value(self)).view()); }
PyObject* Square_to_usi(PyObject* self, PyObject*) { return Square_str(self); }
PyObject* Square_is_valid(PyObject* self, PyObject*) { return boolean(self_value(self) <= SQ_NONE); }
PyObject* Square_is_none(PyObject* self, PyObject*) { return boolean(self_value(self) == SQ_NONE); }
// NONE has no image on the board: it stays NONE.
PyObject* Square_mirror_file(PyObject* self, PyObject*) {
    uint8_t s = self_value(self);
    return new_square(s < SQUARE_NB ? uint8_t(mirror_file(Square(s))) : s);
}
PyObject* Square_flip_side(PyObject* self, PyObject*) {
    uint8_t s = self_value(self);
    return new_square(s < SQUARE_NB ? uint8_t(flip_side(Square(s))) : s);
}
// The tables end at NONE; the codes above it (a move's seven-bit field can
// carry them) have no coordinates either.
int8_t coordinate(const std::array<int8_t, 82>& table, uint8_t s) { return s <= SQ_NONE ? table[s] : int8_t(-1); }
PyObject* Square_file(PyObject* self, void*) { return integer_signed(coordinate(FILE_OF, self_value(self))); }
PyObject* Square_rank(PyObject* self, void*) { return integer_signed(coordinate(RANK_OF, self_value(self))); }

PyMethodDef Square_methods[] = {
    ZK_CLASSMETHOD("from_usi", Square_from_usi, "from_usi($cls, usi)"),
    ZK_CLASSMETHOD("from_index", Square_from_index, "from_index($cls, idx)"),
    ZK_NOARGS("to_usi", Square_to_usi, "to_usi($self)"),
    ZK_NOARGS("is_valid", Square_is_valid, "is_valid($self)"),
    ZK_NOARGS("is_none", Square_is_none, "is_none($self)"),
    ZK_NOARGS("mirror_file", Square_mirror_file, "mirror_file($self)"),
    ZK_NOARGS("flip_side", Square_flip_side, "flip_side($self)"),
    {},
};

PyGetSetDef Square_getset[] = {
    {"file", Square_file, nullptr, nullptr, nullptr},
    {"rank", Square_rank, nullptr, nullptr, nullptr},
    {"value", value_getter<uint8_t>, nullptr, nullptr, nullptr},
    {},
};

PyType_Slot Square_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(tp_new<Square_new>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_object<Boxed<uint8_t>>)},
    {Py_tp_methods, Square_methods},
    {Py_tp_getset, Square_getset},
    {Py_tp_str, reinterpret_cast<void*>(Square_str)},
    {Py_tp_repr, reinterpret_cast<void*>(Square_repr)},
    {Py_tp_hash, reinterpret_cast<void*>(hash_slot<uint8_t>)},
    {Py_nb_int, reinterpret_cast<void*>(int_slot<uint8_t>)},
    {Py_tp_richcompare, reinterpret_cast<void*>(compare_slot<uint8_t, &State::Square, true, &COMPARISON_ONLY>)},
    {},
};

constexpr Py_ssize_t BYTE_SIZE = sizeof(Boxed<uint8_t>);

}  // namespace

bool register_color(PyObject* module) {
    state.Color = make_type({"zelkor.Color", "Color(value)\n--\n\n", BYTE_SIZE, Color_slots, tp_vectorcall<Color_new>});
    return state.Color && add_class_attr(state.Color, "BLACK", new_color(BLACK)) &&
           add_class_attr(state.Color, "WHITE", new_color(WHITE)) && add_type(module, state.Color);
}

bool register_piece_type(PyObject* module) {
    state.PieceType = make_type(
        {"zelkor.PieceType", "PieceType(value)\n--\n\n", BYTE_SIZE, PieceType_slots, tp_vectorcall<PieceType_new>});
    if (!state.PieceType) return false;
    static const char* const NAMES[] = {
        "NO_PIECE_TYPE", "PAWN", "LANCE", "KNIGHT", "SILVER", "BISHOP", "ROOK", "GOLD",
        "KING", "PRO_PAWN", "PRO_LANCE", "PRO_KNIGHT", "PRO_SILVER", "HORSE", "DRAGON", "GOLD_LIKE",
    };
    for (uint8_t pt = 0; pt < PIECE_TYPE_NB; ++pt)
        if (!add_class_attr(state.PieceType, NAMES[pt], new_piece_type(pt))) return false;
    return add_type(module, state.PieceType);
}

bool register_piece(PyObject* module) {
    state.Piece = make_type({"zelkor.Piece", "Piece(value)\n--\n\n", BYTE_SIZE, Piece_slots, tp_vectorcall<Piece_new>});
    return state.Piece && add_type(module, state.Piece);
}

bool register_square(PyObject* module) {
    state.Square = make_type({"zelkor.Square", "Square(value)\n--\n\n", BYTE_SIZE, Square_slots, tp_vectorcall<Square_new>});
    return state.Square && add_class_attr(state.Square, "NONE", new_square(SQ_NONE)) &&
           add_type(module, state.Square);
}

}  // namespace zelkor::py
