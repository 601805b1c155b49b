// Color, PieceType, Piece and Square: one-byte values.
#include <string>

#include "binding.h"
#include "types/color.h"
#include "types/piece.h"
#include "types/square.h"

namespace zelkor::py {

namespace {

// str.lower / str.upper of the exact str: their case rules are Unicode's,
// and a subclass must not put its own methods in their place.
Ref case_mapped(PyObject* s, const char* method) {
    // PyUnicode_FromObject gives a plain str for a subclass instance too, so the method called
    // next is the built-in one. If either step fails, the result is an empty Ref and the Python
    // error is already set.
    Ref exact(PyUnicode_FromObject(s));
    return exact ? Ref(PyObject_CallMethod(exact.get(), method, nullptr)) : Ref();
}

// The view points into the UTF-8 buffer that the str object keeps, so the Ref must outlive it;
// callers hold the Ref in a named local for that reason. nullopt means either an empty Ref or text
// that cannot be encoded, such as a lone surrogate. A Python error is set in both cases, so
// callers just return null.
std::optional<std::string_view> utf8_of(const Ref& s) {
    Py_ssize_t len;
    const char* p = s ? PyUnicode_AsUTF8AndSize(s.get(), &len) : nullptr;
    if (!p) return std::nullopt;
    return std::string_view(p, size_t(len));
}

constexpr Family BYTE_VALUE = value_family(8, true, OrderMessage::COMPARISON_ONLY);

template <class T>
uint8_t byte_value(T v) { return uint8_t(v); }

// ---------------------------------------------------------------------------
// Color

PyObject* Color_new(std::optional<int8_t> v) {
    // Only the two color codes pass; a missing value gives BLACK.
    if (v && *v != BLACK && *v != WHITE) return raise_value_error("invalid color value");
    return box(Color(v.value_or(BLACK)));
}

// Both sides of the StrObject are needed: the Python object for Unicode lower-casing, the text for
// the error message. "WHITE" is lowered to "white" and matches, while a rejected string is quoted
// as the caller wrote it.
PyObject* Color_from_usi(StrObject usi) {
    Ref lower = case_mapped(usi.object, "lower");
    auto l = utf8_of(lower);
    if (!l) return nullptr;
    if (*l == "b" || *l == "black") return box(BLACK);
    if (*l == "w" || *l == "white") return box(WHITE);
    return raise_value_error("invalid color string: " + std::string(usi.text));
}

Color flip(Color c) { return ~c; }
bool is_black(Color c) { return c == BLACK; }
bool is_white(Color c) { return c == WHITE; }
std::string_view Color_str(Color c) { return color_display(c); }
std::string Color_repr(Color c) { return "Color(" + std::string(color_display(c)) + ")"; }

using ColorMethods = ClassMethods<Color>;

// The type keeps pointers into this table, so it must have static lifetime, and the empty last
// entry ends CPython's walk over it. The same holds for the other method and getset tables here.
PyMethodDef Color_methods[] = {
    ColorMethods::classmethod<"from_usi($cls, usi)", Color_from_usi>(),
    ColorMethods::method<"flip($self)", flip>(),
    ColorMethods::method<"is_black($self)", is_black>(),
    ColorMethods::method<"is_white($self)", is_white>(),
    {},
};

PyGetSetDef Color_getset[] = {
    ColorMethods::getter<"value", byte_value<Color>>(),
    {},
};

PyType_Slot Color_slots[] = {
    slot<Py_tp_str, Color_str>(),
    slot<Py_tp_repr, Color_repr>(),
    {},
};

PyObject* black() { return box(BLACK); }
PyObject* white() { return box(WHITE); }

// ---------------------------------------------------------------------------
// PieceType

PyObject* PieceType_new(std::optional<int8_t> v) {
    // The value is signed, so both ends are tested. NO_PIECE_TYPE is a legal value and also the
    // default when none is given.
    if (v && (*v < 0 || *v >= PIECE_TYPE_NB)) return raise_value_error("invalid piece type value");
    return box(PieceType(v.value_or(NO_PIECE_TYPE)));
}

// Shared with Piece_from_usi, so an unreadable piece is also reported as an invalid piece type.
PyObject* raise_piece_type_parse(std::string_view s) { return raise_value_error("invalid piece type: " + std::string(s)); }

PyObject* PieceType_from_usi(std::string_view usi) {
    // The text goes to the parser as given; unlike Piece_from_usi, no case mapping happens first.
    auto pt = parse_piece_type(usi);
    return pt ? box(*pt) : raise_piece_type_parse(usi);
}

std::string_view PieceType_usi(PieceType pt) { return piece_type_usi(pt); }
std::string PieceType_repr(PieceType pt) { return "PieceType(" + std::string(piece_type_usi(pt)) + ")"; }
bool PieceType_is_promotable(PieceType pt) { return is_promotable(pt); }
bool PieceType_is_promoted(PieceType pt) { return is_promoted(pt); }
// promote is called with a PieceType here and with a Piece further down; each wrapper fixes the
// argument type, so the method template receives one unambiguous function.
PieceType PieceType_promote(PieceType pt) { return promote(pt); }
PieceType PieceType_demote(PieceType pt) { return demote(pt); }

using PieceTypeMethods = ClassMethods<PieceType>;

PyMethodDef PieceType_methods[] = {
    PieceTypeMethods::classmethod<"from_usi($cls, usi)", PieceType_from_usi>(),
    PieceTypeMethods::method<"to_usi($self)", PieceType_usi>(),
    PieceTypeMethods::method<"is_promotable($self)", PieceType_is_promotable>(),
    PieceTypeMethods::method<"is_promoted($self)", PieceType_is_promoted>(),
    PieceTypeMethods::method<"promote($self)", PieceType_promote>(),
    PieceTypeMethods::method<"demote($self)", PieceType_demote>(),
    {},
};

PyGetSetDef PieceType_getset[] = {
    PieceTypeMethods::getter<"value", byte_value<PieceType>>(),
    {},
};

PyType_Slot PieceType_slots[] = {
    slot<Py_tp_str, PieceType_usi>(),
    slot<Py_tp_repr, PieceType_repr>(),
    {},
};

// The position in this list is the numeric code, so the order must follow PieceType: index 1 names
// PieceType(1) as PAWN. A new type needs its name at the matching index, or the loop below would
// pass a null name.
constexpr const char* PIECE_TYPE_NAMES[PIECE_TYPE_NB] = {
    "NO_PIECE_TYPE", "PAWN", "LANCE", "KNIGHT", "SILVER", "BISHOP", "ROOK", "GOLD",
    "KING", "PRO_PAWN", "PRO_LANCE", "PRO_KNIGHT", "PRO_SILVER", "HORSE", "DRAGON", "GOLD_LIKE",
};

bool PieceType_attributes(PyTypeObject* type) {
    // Each code becomes a class attribute holding a boxed value; the first failure ends the loop
    // and is passed on as false.
    for (unsigned pt = 0; pt < PIECE_TYPE_NB; ++pt)
        if (!add_class_attr(type, PIECE_TYPE_NAMES[pt], box(PieceType(pt)))) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Piece

PyObject* Piece_new(std::optional<int8_t> v) {
    // NO_PIECE is let through first, since the remaining test demands a real piece type. The range
    // is checked before type_of, so only codes inside it are decoded, and a code in range whose
    // type is NO_PIECE_TYPE is refused as well.
    if (v && *v != NO_PIECE && !(*v > 0 && *v < PIECE_NB && type_of(Piece(*v)) != NO_PIECE_TYPE))
        return raise_value_error("invalid piece value");
    return box(Piece(v.value_or(NO_PIECE)));
}

Piece Piece_from_color_type(Color c, PieceType pt) { return make_piece(c, pt); }

// USI letters in either case: upper case is black, lower case white.
PyObject* Piece_from_usi(StrObject usi) {
    // A single space stands for the empty square and has to be handled before the letter parsing.
    if (usi.text == " ") return box(NO_PIECE);
    // '+' is one byte in UTF-8 and one code point in the str, so this byte test agrees with the
    // substring offset below. For "+p" the rest is "p", which makes the piece white, and the
    // parser then gets "+P".
    bool promoted = !usi.text.empty() && usi.text[0] == '+';
    // Substring counts code points and clamps the end to the length, so an empty string or a lone
    // "+" gives an empty rest, not an error.
    Ref rest(PyUnicode_Substring(usi.object, promoted ? 1 : 0, PY_SSIZE_T_MAX));
    if (!rest) return nullptr;
    // The case must be read before the text is upper-cased, which erases it. Only the first
    // character decides the color, and the length test keeps index 0 from being read in an empty
    // string.
    bool white = PyUnicode_GET_LENGTH(rest.get()) > 0 && Py_UNICODE_ISLOWER(PyUnicode_READ_CHAR(rest.get(), 0));
    // Unicode upper-casing may lengthen the text ("ß" becomes "SS"), so the whole result is
    // appended to the name instead of a single letter.
    Ref upper_text = case_mapped(rest.get(), "upper");
    auto upper = utf8_of(upper_text);
    if (!upper) return nullptr;
    std::string name = promoted ? "+" : "";
    name += *upper;
    auto pt = parse_piece_type(name);
    // The message shows the upper-cased name: "+x" is reported as "+X".
    if (!pt) return raise_piece_type_parse(name);
    return box(make_piece(white ? WHITE : BLACK, *pt));
}

std::string_view Piece_usi(Piece p) { return piece_usi(p); }
std::string Piece_repr(Piece p) { return "Piece(" + std::string(piece_usi(p)) + ")"; }
bool Piece_is_promoted(Piece p) { return is_promoted(type_of(p)); }
Piece Piece_promote(Piece p) { return promote(p); }
Piece Piece_unpromoted_piece(Piece p) { return unpromoted(p); }
// Returns a bare PieceType, so the color is lost; unpromoted_piece returns a Piece instead.
PieceType Piece_base_piece_type(Piece p) { return base_type(type_of(p)); }
Color Piece_color(Piece p) { return color_of(p); }
PieceType Piece_piece_type(Piece p) { return type_of(p); }

using PieceMethods = ClassMethods<Piece>;

PyMethodDef Piece_methods[] = {
    PieceMethods::classmethod<"from_color_type($cls, color, piece_type)", Piece_from_color_type>(),
    PieceMethods::classmethod<"from_usi($cls, usi)", Piece_from_usi>(),
    PieceMethods::method<"is_promoted($self)", Piece_is_promoted>(),
    PieceMethods::method<"promote($self)", Piece_promote>(),
    PieceMethods::method<"unpromoted_piece($self)", Piece_unpromoted_piece>(),
    PieceMethods::method<"base_piece_type($self)", Piece_base_piece_type>(),
    {},
};

PyGetSetDef Piece_getset[] = {
    PieceMethods::getter<"color", Piece_color>(),
    PieceMethods::getter<"piece_type", Piece_piece_type>(),
    PieceMethods::getter<"value", byte_value<Piece>>(),
    {},
};

PyType_Slot Piece_slots[] = {
    slot<Py_tp_str, Piece_usi>(),
    slot<Py_tp_repr, Piece_repr>(),
    {},
};

// ---------------------------------------------------------------------------
// Square

PyObject* Square_new(std::optional<int8_t> v) {
    // Squares are 0 to 80 and SQ_NONE is 81, so 81 is accepted and 82 refused. Without a value the
    // result is SQ_NONE.
    if (v && (*v < 0 || *v > SQ_NONE)) return raise_value_error("invalid square value");
    return box(Square(v.value_or(SQ_NONE)));
}

PyObject* Square_from_usi(std::string_view usi) {
    // Left unset until parse_square succeeds; on an error it is never read, and the error is
    // raised as a Python exception.
    Square sq;
    if (auto e = parse_square(usi, sq)) return raise(*e);
    return box(sq);
}

PyObject* Square_from_index(uint64_t idx) {
    // Stricter than the constructor: 81 is refused here although Square(81) gives NONE. The index
    // is unsigned, so one bound is enough.
    if (idx >= SQUARE_NB) return raise_value_error("square index out of range");
    return box(Square(idx));
}

// The view is taken from a temporary, so its text is copied into a string before the temporary
// ends.
std::string Square_usi(Square s) { return std::string(square_usi(s).view()); }
std::string Square_repr(Square s) { return "Square(" + Square_usi(s) + ")"; }
// NONE counts as valid; only codes above it fail. To learn whether a square is on the board,
// is_none must be checked too.
bool Square_is_valid(Square s) { return s <= SQ_NONE; }
bool Square_is_none(Square s) { return s == SQ_NONE; }
// NONE has no image on the board: it stays NONE; so do the codes above it
// (a move's seven-bit field can carry them).
Square Square_mirror_file(Square s) { return s < SQUARE_NB ? mirror_file(s) : s; }
Square Square_flip_side(Square s) { return s < SQUARE_NB ? flip_side(s) : s; }
// The guard keeps codes above SQ_NONE from indexing the table and gives -1 for them; SQ_NONE
// itself reads its own entry. Square_rank follows the same rule.
int8_t Square_file(Square s) { return s <= SQ_NONE ? FILE_OF[s] : int8_t(-1); }
int8_t Square_rank(Square s) { return s <= SQ_NONE ? RANK_OF[s] : int8_t(-1); }

using SquareMethods = ClassMethods<Square>;

PyMethodDef Square_methods[] = {
    SquareMethods::classmethod<"from_usi($cls, usi)", Square_from_usi>(),
    SquareMethods::classmethod<"from_index($cls, idx)", Square_from_index>(),
    SquareMethods::method<"to_usi($self)", Square_usi>(),
    SquareMethods::method<"is_valid($self)", Square_is_valid>(),
    SquareMethods::method<"is_none($self)", Square_is_none>(),
    SquareMethods::method<"mirror_file($self)", Square_mirror_file>(),
    SquareMethods::method<"flip_side($self)", Square_flip_side>(),
    {},
};

PyGetSetDef Square_getset[] = {
    SquareMethods::getter<"file", Square_file>(),
    SquareMethods::getter<"rank", Square_rank>(),
    SquareMethods::getter<"value", byte_value<Square>>(),
    {},
};

PyType_Slot Square_slots[] = {
    slot<Py_tp_str, Square_usi>(),
    slot<Py_tp_repr, Square_repr>(),
    {},
};

PyObject* square_none() { return box(SQ_NONE); }

}  // namespace

bool register_Color(PyObject* module) {
    return add_class<Color, BYTE_VALUE>(
        module, {.name = "Color",
                 .constructor = ColorMethods::constructor<"Color(value)", Color_new>(),
                 .methods = Color_methods,
                 .getset = Color_getset,
                 .slots = Color_slots,
                 .attributes = [](PyTypeObject* t) {
                     // The && stops at the first failure, so WHITE is not attempted while an error
                     // from BLACK is pending.
                     return add_class_attr(t, "BLACK", black()) && add_class_attr(t, "WHITE", white());
                 }});
}

bool register_PieceType(PyObject* module) {
    return add_class<PieceType, BYTE_VALUE>(
        module, {.name = "PieceType",
                 .constructor = PieceTypeMethods::constructor<"PieceType(value)", PieceType_new>(),
                 .methods = PieceType_methods,
                 .getset = PieceType_getset,
                 .slots = PieceType_slots,
                 .attributes = PieceType_attributes});
}

// No attributes hook is given, so Piece gets no named constants on the class. Designated
// initializers must keep the order in which the fields are declared.
bool register_Piece(PyObject* module) {
    return add_class<Piece, BYTE_VALUE>(module, {.name = "Piece",
                                                 .constructor = PieceMethods::constructor<"Piece(value)", Piece_new>(),
                                                 .methods = Piece_methods,
                                                 .getset = Piece_getset,
                                                 .slots = Piece_slots});
}

// Square.NONE holds the same code that Square() yields without an argument.
bool register_Square(PyObject* module) {
    return add_class<Square, BYTE_VALUE>(
        module, {.name = "Square",
                 .constructor = SquareMethods::constructor<"Square(value)", Square_new>(),
                 .methods = Square_methods,
                 .getset = Square_getset,
                 .slots = Square_slots,
                 .attributes = [](PyTypeObject* t) { return add_class_attr(t, "NONE", square_none()); }});
}

}  // namespace zelkor::py
