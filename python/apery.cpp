// AperyMove and AperyMove32: the move layouts of Apery-derived training data.
#include <string>

#include "binding.h"
#include "board/position/position.h"
#include "types/apery_move.h"

namespace zelkor::py {

namespace {

// Both classes answer the same questions about their low 16 bits.
template <class A> Move as_move(A a) { return move_from_apery(a); }
// Converts to Move first, then formats that. The view is copied into a std::string so that the
// result owns its characters once this expression ends.
template <class A> std::string usi(A a) { return std::string(move_to_usi(as_move(a)).view()); }
template <class A> bool A_is_drop(A a) { return apery_is_drop(a); }
template <class A> bool A_is_promotion(A a) { return apery_is_promotion(a); }
// The test runs on the converted Move, so it applies the same rule that AperyMove32_to_move32 uses
// to choose its path.
template <class A> bool A_is_normal(A a) { return is_valid_board_move(as_move(a)); }
template <class A> Square A_to_sq(A a) { return apery_to_sq(a); }
template <class A> Square A_from_sq(A a) { return apery_from_sq(a); }
// apery_drop_type is asked only once apery_is_drop has said yes; a board move gives nullopt and
// not a piece type read from bits that mean something else.
template <class A> std::optional<PieceType> A_dropped_piece_type(A a) {
    return apery_is_drop(a) ? std::optional(apery_drop_type(a)) : std::nullopt;
}
template <class A> MoveType A_move_type(A a) { return apery_move_type(a); }
// Widens the whole value, so for AperyMove32 this covers all 32 bits, unlike the conversion to
// AperyMove, which keeps the low 16.
template <class A> uint64_t A_value(A a) { return a; }

// Holds one set of table entries per class, each bound to the helper above instantiated for A. A
// change to an entry here reaches both AperyMove and AperyMove32, whose tables copy these members.
template <class A>
struct Common {
    using Methods = ClassMethods<A>;
    static inline const PyMethodDef TO_USI = Methods::template method<"to_usi($self)", usi<A>>();
    static inline const PyMethodDef TO_MOVE = Methods::template method<"to_move($self)", as_move<A>>();
    static inline const PyMethodDef IS_DROP = Methods::template method<"is_drop($self)", A_is_drop<A>>();
    static inline const PyMethodDef IS_PROMOTION = Methods::template method<"is_promotion($self)", A_is_promotion<A>>();
    static inline const PyMethodDef IS_NORMAL = Methods::template method<"is_normal($self)", A_is_normal<A>>();
    static inline const PyGetSetDef TO_SQ = Methods::template getter<"to_sq", A_to_sq<A>>();
    static inline const PyGetSetDef FROM_SQ = Methods::template getter<"from_sq", A_from_sq<A>>();
    static inline const PyGetSetDef DROPPED = Methods::template getter<"dropped_piece_type", A_dropped_piece_type<A>>();
    static inline const PyGetSetDef MOVE_TYPE = Methods::template getter<"move_type", A_move_type<A>>();
    static inline const PyGetSetDef VALUE = Methods::template getter<"value", A_value<A>>();
};

// ---------------------------------------------------------------------------
// AperyMove

AperyMove AperyMove_new(uint16_t v) { return AperyMove(v); }

// Goes from text to Move to the Apery layout. Only the text arrives here, not the class it was
// called on, so the result is boxed by its C++ type. Text that does not parse raises ValueError.
PyObject* AperyMove_from_usi(std::string_view text) {
    auto m = move_from_usi(text);
    return m ? box(to_apery(*m)) : raise_value_error("invalid USI move");
}

// Shows the USI text without quotes, as in AperyMove(7g7f). The constructor takes an integer, so
// this text is for reading and cannot be evaluated back into the object.
std::string AperyMove_repr(AperyMove a) { return "AperyMove(" + usi(a) + ")"; }

using C16 = Common<AperyMove>;

// The interpreter's method descriptors point into this table, so it must live as long as the
// class; the empty entry marks its end.
PyMethodDef AperyMove_methods[] = {
    ClassMethods<AperyMove>::classmethod<"from_usi($cls, usi)", AperyMove_from_usi>(),
    C16::TO_USI, C16::TO_MOVE, C16::IS_DROP, C16::IS_PROMOTION, C16::IS_NORMAL,
    {},
};

PyGetSetDef AperyMove_getset[] = {C16::TO_SQ, C16::FROM_SQ, C16::DROPPED, C16::MOVE_TYPE, C16::VALUE, {}};

PyType_Slot AperyMove_slots[] = {
    slot<Py_tp_str, usi<AperyMove>>(),
    slot<Py_tp_repr, AperyMove_repr>(),
    {},
};

// ---------------------------------------------------------------------------
// AperyMove32

AperyMove32 AperyMove32_new(uint32_t v) { return AperyMove32(v); }
std::string AperyMove32_repr(AperyMove32 a) { return "AperyMove32(" + usi(a) + ")"; }
// Drops the upper half: 0x00051234 becomes 0x1234.
AperyMove AperyMove32_to_apery_move(AperyMove32 a) { return AperyMove(uint16_t(a)); }
// Answers from the captured piece type stored in the value itself; no board is consulted.
bool AperyMove32_is_capture(AperyMove32 a) { return apery_captured_piece_type(a) != NO_PIECE_TYPE; }

// A value that is no board move keeps its 16 bits; a board move is completed
// against the position, which gives 0 when it does not fit there.
Move32 AperyMove32_to_move32(AperyMove32 a, const BoardView& board) {
    // The piece types stored in the AperyMove32 play no part here: for a board move the result
    // depends on the converted move and the given position alone.
    Move m = as_move(a);
    return is_valid_board_move(m) ? board->move32_from_move(m) : Move32(m);
}

// These three exist for the 32-bit class only, so they are plain functions and stay out of Common.
PieceType AperyMove32_piece_type_before(AperyMove32 a) { return apery_piece_type_before(a); }
PieceType AperyMove32_captured_piece_type(AperyMove32 a) { return apery_captured_piece_type(a); }
PieceType AperyMove32_piece_type_after(AperyMove32 a) { return apery_piece_type_after(a); }

using C32 = Common<AperyMove32>;
using Methods32 = ClassMethods<AperyMove32>;

// The entries shared with AperyMove come first, then those that only the 32-bit layout can answer
// or needs.
PyMethodDef AperyMove32_methods[] = {
    C32::TO_USI, C32::TO_MOVE, C32::IS_DROP, C32::IS_PROMOTION, C32::IS_NORMAL,
    Methods32::method<"to_apery_move($self)", AperyMove32_to_apery_move>(),
    Methods32::method<"to_move32($self, board)", AperyMove32_to_move32>(),
    Methods32::method<"is_capture($self)", AperyMove32_is_capture>(),
    {},
};

PyGetSetDef AperyMove32_getset[] = {
    C32::TO_SQ, C32::FROM_SQ, C32::DROPPED, C32::MOVE_TYPE, C32::VALUE,
    Methods32::getter<"piece_type_before", AperyMove32_piece_type_before>(),
    Methods32::getter<"captured_piece_type", AperyMove32_captured_piece_type>(),
    Methods32::getter<"piece_type_after", AperyMove32_piece_type_after>(),
    {},
};

PyType_Slot AperyMove32_slots[] = {
    slot<Py_tp_str, usi<AperyMove32>>(),
    slot<Py_tp_repr, AperyMove32_repr>(),
    {},
};

// The widths 16 and 32 match the uint16_t and uint32_t that the two constructors take and must
// change together with them.
constexpr Family APERY16 = value_family(16, false, OrderMessage::CLASS_ONLY);
constexpr Family APERY32 = value_family(32, false, OrderMessage::CLASS_ONLY);

}  // namespace

// The constructor takes a uint16_t, so by the integer rule of the argument converters 70000 raises
// OverflowError and is not cut to 16 bits.
bool register_AperyMove(PyObject* module) {
    return add_class<AperyMove, APERY16>(
        module, {.name = "AperyMove",
                 .constructor = ClassMethods<AperyMove>::constructor<"AperyMove(value)", AperyMove_new>(),
                 .methods = AperyMove_methods,
                 .getset = AperyMove_getset,
                 .slots = AperyMove_slots});
}

// Here the constructor takes a uint32_t, so 70000 is accepted. The result of add_class goes back
// to the caller unchanged.
bool register_AperyMove32(PyObject* module) {
    return add_class<AperyMove32, APERY32>(
        module, {.name = "AperyMove32",
                 .constructor = Methods32::constructor<"AperyMove32(value)", AperyMove32_new>(),
                 .methods = AperyMove32_methods,
                 .getset = AperyMove32_getset,
                 .slots = AperyMove32_slots});
}

}  // namespace zelkor::py
