// Move, Move32, MoveType and to_move.
#include <string>

#include "binding.h"
#include "board/position/position.h"
#include "types/apery_move.h"
#include "records/formats/csa_move.h"
#include "records/formats/ki2_move.h"
#include "types/moves.h"

namespace zelkor::py {

namespace {

// Both move classes answer the same questions about their low 16 bits.
template <class M>
Move low16(M m) { return Move(uint16_t(m)); }

// Cuts a Move32 to its low 16 bits first, so it prints the same text as the matching Move. The
// string is built within the same expression because the view refers to a temporary.
template <class M> std::string usi(M m) { return std::string(move_to_usi(low16(m)).view()); }
// These wrappers give each query a plain function type that the method tables can take as a
// template argument. Self arrives by value, so no borrow is held during the call.
template <class M> bool M_is_drop(M m) { return is_drop(m); }
template <class M> bool M_is_promotion(M m) { return is_promotion(m); }
// On a move, is_normal asks is_valid_board_move; it does not compare the move type with NORMAL as
// MoveType.is_normal does.
template <class M> bool M_is_normal(M m) { return is_valid_board_move(m); }
template <class M> Square M_to_sq(M m) { return to_sq(m); }
template <class M> Square M_from_sq(M m) { return from_sq(m); }
// The drop type is read only once the move is known to be a drop; other moves give None.
template <class M> std::optional<PieceType> M_dropped_piece_type(M m) {
    return is_drop(m) ? std::optional(drop_type(m)) : std::nullopt;
}
template <class M> MoveType M_move_type(M m) { return move_type(m); }
// Widened to 64 bits so that one template serves both classes; Python sees an unsigned int.
template <class M> uint64_t M_value(M m) { return m; }

// ---------------------------------------------------------------------------
// Move

Move Move_new(uint16_t v) { return Move(v); }

// Returns a Python object instead of an optional, so that unreadable text raises ValueError and
// does not become None.
PyObject* Move_from_usi(std::string_view text) {
    auto m = move_from_usi(text);
    return m ? box(*m) : raise_value_error("invalid USI move");
}

std::string Move_repr(Move m) { return "Move(" + usi(m) + ")"; }
AperyMove Move_to_apery(Move m) { return to_apery(m); }

using MoveMethods = ClassMethods<Move>;

// from_usi is a class method, but its wrapper ignores the class it is called on, so the result is
// boxed as a plain Move.
PyMethodDef Move_methods[] = {
    MoveMethods::classmethod<"from_usi($cls, usi)", Move_from_usi>(),
    MoveMethods::method<"to_usi($self)", usi<Move>>(),
    MoveMethods::method<"is_drop($self)", M_is_drop<Move>>(),
    MoveMethods::method<"is_promotion($self)", M_is_promotion<Move>>(),
    MoveMethods::method<"is_normal($self)", M_is_normal<Move>>(),
    MoveMethods::method<"to_apery($self)", Move_to_apery>(),
    {},
};

PyGetSetDef Move_getset[] = {
    MoveMethods::getter<"to_sq", M_to_sq<Move>>(),
    MoveMethods::getter<"from_sq", M_from_sq<Move>>(),
    MoveMethods::getter<"dropped_piece_type", M_dropped_piece_type<Move>>(),
    MoveMethods::getter<"move_type", M_move_type<Move>>(),
    MoveMethods::getter<"value", M_value<Move>>(),
    {},
};

// str() and to_usi() share one function, so they cannot drift apart.
PyType_Slot Move_slots[] = {
    slot<Py_tp_str, usi<Move>>(),
    slot<Py_tp_repr, Move_repr>(),
    {},
};

// ---------------------------------------------------------------------------
// Move32

Move32 Move32_new(uint32_t v) { return Move32(v); }

// Only board moves: no position is consulted, so the piece field stays 0.
PyObject* Move32_from_usi(std::string_view text) {
    auto m = move_from_usi(text);
    // Text that parses but is not a valid board move is refused with the same error as unreadable
    // text. Move.from_usi has no such second check.
    if (!m || !is_valid_board_move(*m)) return raise_value_error("invalid USI move");
    return box(Move32(*m));
}

std::string Move32_repr(Move32 m) { return "Move32(" + usi(m) + ")"; }
// Only the low 16 bits survive, so the piece information is lost and converting back needs a
// position.
Move Move32_to_move(Move32 m) { return move16(m); }
// Needs no board. Gives None when the core function has no text for the move; otherwise the
// characters are copied out before the local result goes away.
std::optional<std::string> Move32_to_csa(Move32 m) {
    auto t = move32_to_csa(m);
    return t ? std::optional(std::string(t->view())) : std::nullopt;
}
// Uses only the low 16 bits of the move and looks pieces up on the given board, so the result
// depends on that board and not on the piece stored in the Move32.
AperyMove32 Move32_to_apery(Move32 m, const BoardView& board) {
    return apery_move32_from_move(move16(m), [&](Square s) { return board->piece_on(s); });
}
// Here the whole 32-bit move is passed with the board, and None means that no text could be made.
std::optional<std::string> Move32_to_ki2(Move32 m, const BoardView& board) { return move32_to_ki2(board.get(), m); }
Piece Move32_piece_after_move(Move32 m) { return piece_after(m); }

using Move32Methods = ClassMethods<Move32>;

// to_apery takes a board here, unlike the method of the same name on Move, because the 32-bit
// result needs a piece.
PyMethodDef Move32_methods[] = {
    Move32Methods::classmethod<"from_usi($cls, usi)", Move32_from_usi>(),
    Move32Methods::method<"to_usi($self)", usi<Move32>>(),
    Move32Methods::method<"is_drop($self)", M_is_drop<Move32>>(),
    Move32Methods::method<"is_promotion($self)", M_is_promotion<Move32>>(),
    Move32Methods::method<"is_normal($self)", M_is_normal<Move32>>(),
    Move32Methods::method<"to_move($self)", Move32_to_move>(),
    Move32Methods::method<"to_csa($self)", Move32_to_csa>(),
    Move32Methods::method<"to_apery($self, board)", Move32_to_apery>(),
    Move32Methods::method<"to_ki2($self, board)", Move32_to_ki2>(),
    {},
};

PyGetSetDef Move32_getset[] = {
    Move32Methods::getter<"to_sq", M_to_sq<Move32>>(),
    Move32Methods::getter<"from_sq", M_from_sq<Move32>>(),
    Move32Methods::getter<"dropped_piece_type", M_dropped_piece_type<Move32>>(),
    Move32Methods::getter<"move_type", M_move_type<Move32>>(),
    Move32Methods::getter<"piece_after_move", Move32_piece_after_move>(),
    Move32Methods::getter<"value", M_value<Move32>>(),
    {},
};

PyType_Slot Move32_slots[] = {
    slot<Py_tp_str, usi<Move32>>(),
    slot<Py_tp_repr, Move32_repr>(),
    {},
};

// Gives each move class its own set of special constants: Move.MOVE_NONE is a Move and
// Move32.MOVE_NONE is a Move32.
template <class M>
bool add_specials(PyTypeObject* type) {
    // The chain stops at the first attribute that cannot be added, and the false result makes
    // registration fail.
    return add_class_attr(type, "MOVE_NONE", box(M(MOVE_NONE))) && add_class_attr(type, "MOVE_NULL", box(M(MOVE_NULL))) &&
           add_class_attr(type, "MOVE_RESIGN", box(M(MOVE_RESIGN))) && add_class_attr(type, "MOVE_WIN", box(M(MOVE_WIN))) &&
           add_class_attr(type, "MOVE_END", box(M(MOVE_END)));
}

// ---------------------------------------------------------------------------
// MoveType

constexpr const char* MOVE_TYPE_NAMES[] = {"normal", "promotion", "drop"};
// Both arrays are indexed by the numeric value of MoveType, so their order must follow the enum:
// PROMOTION picks the second entry of each. A new enum value needs an entry in both.
constexpr const char* MOVE_TYPE_REPRS[] = {"MoveType.NORMAL", "MoveType.PROMOTION", "MoveType.DROP"};

// The constructor takes no arguments and yields NORMAL; the other kinds are reached through the
// class attributes.
MoveType MoveType_new() { return MoveType::NORMAL; }
bool MoveType_is_normal(MoveType t) { return t == MoveType::NORMAL; }
bool MoveType_is_promotion(MoveType t) { return t == MoveType::PROMOTION; }
bool MoveType_is_drop(MoveType t) { return t == MoveType::DROP; }
// The view refers to a string literal, so it stays valid after the return.
std::string_view MoveType_str(MoveType t) { return MOVE_TYPE_NAMES[size_t(t)]; }
std::string_view MoveType_repr(MoveType t) { return MOVE_TYPE_REPRS[size_t(t)]; }

using MoveTypeMethods = ClassMethods<MoveType>;

PyMethodDef MoveType_methods[] = {
    MoveTypeMethods::method<"is_normal($self)", MoveType_is_normal>(),
    MoveTypeMethods::method<"is_promotion($self)", MoveType_is_promotion>(),
    MoveTypeMethods::method<"is_drop($self)", MoveType_is_drop>(),
    {},
};

PyType_Slot MoveType_slots[] = {
    slot<Py_tp_str, MoveType_str>(),
    slot<Py_tp_repr, MoveType_repr>(),
    {},
};

// ---------------------------------------------------------------------------
// to_move

PyObject* to_move(PyObject* move) {
    // A Move is boxed anew from its value; the argument object itself is not handed back.
    if (is_instance<Move>(move)) return box(value_of<Move>(move));
    if (is_instance<Move32>(move)) return box(move16(value_of<Move32>(move)));
    // PyLong_Check also accepts subclasses of int, bool among them, so these go to the integer
    // conversion too.
    if (PyLong_Check(move)) {
        // An empty result returns nullptr without raising here, which relies on the extraction
        // having set the error. The number is not checked to be a playable move: any 16-bit value
        // it yields becomes a Move.
        auto v = extract_u16_int_arg(move, "move");
        return v ? box(Move(*v)) : nullptr;
    }
    // Text is not parsed here, so to_move("7g7f") ends in this TypeError; from_usi is the way in
    // for text.
    return raise_type_error("to_move() expects Move, Move32, or int");
}

// Has no empty last entry because add_functions walks the array by its size and would try to
// register one. The table must live as long as the module, since the function objects keep
// pointers to its entries.
PyMethodDef to_move_def[] = {function<"to_move(move)", to_move>()};

// These are constexpr because add_class takes the family as a template argument.
constexpr Family MOVE16 = value_family(16, false, OrderMessage::CLASS_ONLY);
constexpr Family MOVE32 = value_family(32, false, OrderMessage::CLASS_ONLY);
constexpr Family MOVE_TYPE = value_family(0, false, OrderMessage::COMPARISON_ONLY, false);

}  // namespace

bool register_MoveType(PyObject* module) {
    return add_class<MoveType, MOVE_TYPE>(module, {.name = "MoveType",
                                                   .constructor = MoveTypeMethods::constructor<"MoveType()", MoveType_new>(),
                                                   .methods = MoveType_methods,
                                                   .slots = MoveType_slots,
                                                   .attributes = [](PyTypeObject* t) {
                                                       // The constants are instances of the class being
                                                       // registered, so they are added from this callback,
                                                       // which receives the type.
                                                       return add_class_attr(t, "NORMAL", box(MoveType::NORMAL)) &&
                                                              add_class_attr(t, "PROMOTION", box(MoveType::PROMOTION)) &&
                                                              add_class_attr(t, "DROP", box(MoveType::DROP));
                                                   }});
}

// The constructor takes a raw 16-bit value and does not check that it encodes a playable move.
bool register_Move(PyObject* module) {
    return add_class<Move, MOVE16>(module, {.name = "Move",
                                           .constructor = MoveMethods::constructor<"Move(value)", Move_new>(),
                                           .methods = Move_methods,
                                           .getset = Move_getset,
                                           .slots = Move_slots,
                                           .attributes = add_specials<Move>});
}

// Like Move(value), this keeps the raw number as given, so a piece field in the upper bits is not
// compared with any board.
bool register_Move32(PyObject* module) {
    return add_class<Move32, MOVE32>(module, {.name = "Move32",
                                             .constructor = Move32Methods::constructor<"Move32(value)", Move32_new>(),
                                             .methods = Move32_methods,
                                             .getset = Move32_getset,
                                             .slots = Move32_slots,
                                             .attributes = add_specials<Move32>});
}

// Adds a function instead of a class, but keeps the same signature so that it fits the module's
// registration table.
bool register_to_move(PyObject* module) { return add_functions(module, to_move_def); }

}  // namespace zelkor::py
