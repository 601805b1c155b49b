// Board: a position to play on, bound to the thread that made it.

#include <cmath>
#include <string>

#include "board/initial_positions.h"
#include "board/movegen/generate.h"
#include "board/position/declaration.h"
#include "board/position/usi_position.h"
#include "board/position/position.h"
#include "board/svg.h"
#include "records/formats/csa_move.h"
#include "board_object.h"
#include "objects.h"

namespace zelkor::py {

namespace {


PyObject* wrap_position(PyTypeObject* type, Position* pos) {
    PyObject* o = alloc_object<BoardObject>(type);
    if (!o) {
        delete pos;
        return nullptr;
    }
    BoardObject* b = as_board(o);
    b->borrow = 0;
    b->thread = PyThread_get_thread_ident();
    b->pos = pos;
    return o;
}

const PositionState& startpos_state() {
    static const PositionState s = [] {
        PositionState st;
        parse_sfen(STARTPOS_SFEN, st);
        return st;
    }();
    return s;
}

// A position with its state stack reserved, loaded from a parsed state.
Position* new_position(const PositionState& s) {
    auto* pos = new Position();
    pos->reserve_plies(RESERVED_PLIES);
    pos->set_position_state(s);
    return pos;
}

void Board_dealloc(PyObject* self) {
    BoardObject* b = as_board(self);
    PyTypeObject* type = Py_TYPE(self);
    if (b->thread == PyThread_get_thread_ident()) {
        delete b->pos;
    } else {
        // A position is only ever touched on its own thread, so it is left
        // behind rather than destroyed here.
        PyErr_SetString(PyExc_RuntimeError, "Board released on a thread other than the one that created it; "
                                            "its position is not freed");
        // The object is past its last reference: the hook must not take a
        // new one, or releasing that would run this deallocator again.
        PyErr_WriteUnraisable(reinterpret_cast<PyObject*>(type));
    }
    PyObject_Free(self);
    Py_DECREF(type);
}

// ---------------------------------------------------------------------------
// Construction and loading

PyObject* Board_new(PyTypeObject* type, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.__new__", {"sfen"}, 0};
    std::optional<std::string_view> sfen;
    if (!parse(sig, args, nargs, kwnames, optional_str_arg(sfen))) return nullptr;
    if (!sfen) return wrap_position(type, new_position(startpos_state()));
    PositionState s;
    if (auto e = parse_sfen(*sfen, s)) return value_error(to_string(*e));
    return wrap_position(type, new_position(s));
}

PyObject* Board_reset(PyObject* self, PyObject*) {
    Write a(self);
    if (!a) return nullptr;
    a.pos().set_position_state(startpos_state());
    return none();
}

PyObject* Board_set_sfen(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.set_sfen", {"sfen"}, 1};
    std::string_view sfen;
    if (!parse(sig, args, nargs, kwnames, str_arg(sfen))) return nullptr;
    Write a(self);
    if (!a) return nullptr;
    if (auto e = a.pos().set_sfen(sfen)) return value_error(to_string(*e));
    return none();
}

PyObject* Board_set_position_state(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.set_position_state", {"state"}, 1};
    PositionState s;
    if (!parse(sig, args, nargs, kwnames, mut_value_arg(state.PositionState, s))) return nullptr;
    Write a(self);
    if (!a) return nullptr;
    a.pos().set_position_state(s);
    return none();
}

PyObject* Board_set_usi_position(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.set_usi_position", {"position"}, 1};
    std::string_view text;
    if (!parse(sig, args, nargs, kwnames, str_arg(text))) return nullptr;
    Write a(self);
    if (!a) return nullptr;
    // Read into a scratch position so that a failure leaves the board as it was.
    Position pos;
    if (auto e = parse_usi_position_inner(text, pos)) return value_error(to_string(*e));
    a.pos() = std::move(pos);
    return none();
}

PyObject* Board_copy(PyObject* self, PyObject*) {
    Read a(self);
    if (!a) return nullptr;
    return wrap_position(Py_TYPE(self), new Position(a.pos()));
}

// ---------------------------------------------------------------------------
// Output

PyObject* Board_to_sfen(PyObject* self, PyObject*) {
    Read a(self);
    return a ? text(a.pos().sfen()) : nullptr;
}

PyObject* Board_to_position_state(PyObject* self, PyObject*) {
    Read a(self);
    return a ? new_position_state(a.pos().position_state()) : nullptr;
}

PyObject* Board_zobrist_hash(PyObject* self, PyObject*) {
    Read a(self);
    return a ? integer(a.pos().key()) : nullptr;
}

// ---------------------------------------------------------------------------
// Moves

// Checks legality, then applies: the one road every move takes.
PyObject* apply_checked(Position& pos, Move32 m, bool push) {
    if (!pos.apply_if_legal(m)) return value_error("illegal move");
    return push ? new_move32(m) : none();
}

template <bool Push>
PyObject* Board_apply_move(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{Push ? "Board.push_move" : "Board.apply_move", {"move"}, 1};
    uint16_t m = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Move, m))) return nullptr;
    Write a(self);
    if (!a) return nullptr;
    return apply_checked(a.pos(), a.pos().move32_from_move(Move(m)), Push);
}

template <bool Push>
PyObject* Board_apply_move32(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{Push ? "Board.push_move32" : "Board.apply_move32", {"move"}, 1};
    uint32_t m = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Move32, m))) return nullptr;
    if (!is_valid_board_move(m)) return value_error("invalid move value");
    Write a(self);
    if (!a) return nullptr;
    return apply_checked(a.pos(), Move32(m), Push);
}

template <bool Push>
PyObject* Board_apply_usi(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{Push ? "Board.push_usi" : "Board.apply_usi", {"usi"}, 1};
    std::string_view usi;
    if (!parse(sig, args, nargs, kwnames, str_arg(usi))) return nullptr;
    auto m = move_from_usi(usi);
    if (!m) return value_error("invalid USI move");
    Write a(self);
    if (!a) return nullptr;
    Move32 m32 = a.pos().move32_from_move(*m);
    if (!is_valid_board_move(m32)) return value_error("invalid move value");
    return apply_checked(a.pos(), m32, Push);
}

PyObject* Board_apply_csa(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.apply_csa", {"csa"}, 1};
    std::string_view csa;
    if (!parse(sig, args, nargs, kwnames, str_arg(csa))) return nullptr;
    Write a(self);
    if (!a) return nullptr;
    Move32 m = move_from_csa(a.pos(), csa);
    if (m == 0) return value_error("invalid CSA move");
    return apply_checked(a.pos(), m, false);
}

PyObject* Board_move_from_csa(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.move_from_csa", {"csa"}, 1};
    std::string_view csa;
    if (!parse(sig, args, nargs, kwnames, str_arg(csa))) return nullptr;
    Read a(self);
    if (!a) return nullptr;
    Move32 m = move_from_csa(a.pos(), csa);
    return m == 0 ? value_error("invalid CSA move") : new_move32(m);
}

PyObject* Board_move32_from_move(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.move32_from_move", {"mv"}, 1};
    uint16_t m = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Move, m))) return nullptr;
    Read a(self);
    if (!a) return nullptr;
    Move32 m32 = a.pos().move32_from_move(Move(m));
    return m32 == 0 ? value_error("invalid move value") : new_move32(m32);
}

// The stored last move, or 0 when there is none to undo.
uint32_t undoable_last_move(const Position& pos) {
    uint32_t last = pos.last_move();
    return is_valid_board_move(last) ? last : 0;
}

bool undo_last(Position& pos, uint32_t last) {
    auto e = pos.undo_move32(Move32(last));
    if (!e) return true;
    value_error(to_string(*e));
    return false;
}

template <bool Full>
PyObject* Board_undo(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{Full ? "Board.undo_move32" : "Board.undo_move", {"move"}, 1};
    using Value = std::conditional_t<Full, uint32_t, uint16_t>;
    Value m = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(Full ? state.Move32 : state.Move, m))) return nullptr;
    Write a(self);
    if (!a) return nullptr;
    uint32_t last = undoable_last_move(a.pos());
    if (last == 0 || Value(last) != m) return value_error("can only undo the last move");
    return undo_last(a.pos(), last) ? none() : nullptr;
}

PyObject* Board_pop(PyObject* self, PyObject*) {
    Write a(self);
    if (!a) return nullptr;
    uint32_t last = undoable_last_move(a.pos());
    if (last == 0) return none();
    Ref result(new_move32(last));
    if (!result) return nullptr;
    return undo_last(a.pos(), last) ? result.release() : nullptr;
}

PyObject* Board_last_move(PyObject* self, PyObject*) {
    Read a(self);
    if (!a) return nullptr;
    uint32_t last = undoable_last_move(a.pos());
    return last ? new_move32(last) : none();
}

// ---------------------------------------------------------------------------
// Queries

// NONE is an answerable square here; the codes above it are not.
bool square_or_none(uint8_t s) {
    if (s <= SQ_NONE) return true;
    PyErr_SetString(PyExc_ValueError, "square must be on board or NONE");
    return false;
}

PyObject* Board_turn(PyObject* self, void*) {
    Read a(self);
    return a ? new_color(a.pos().side_to_move()) : nullptr;
}

PyObject* Board_game_ply(PyObject* self, void*) {
    Read a(self);
    return a ? integer(a.pos().game_ply()) : nullptr;
}

PyObject* Board_piece_on(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.piece_on", {"square"}, 1};
    uint8_t s = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Square, s)) || !square_or_none(s)) return nullptr;
    Read a(self);
    if (!a) return nullptr;
    return new_piece(s < SQUARE_NB ? a.pos().piece_on(Square(s)) : NO_PIECE);
}

PyObject* Board_is_square_empty(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.is_square_empty", {"square"}, 1};
    uint8_t s = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Square, s)) || !square_or_none(s)) return nullptr;
    Read a(self);
    if (!a) return nullptr;
    return boolean(s >= SQUARE_NB || a.pos().piece_on(Square(s)) == NO_PIECE);
}

PyObject* Board_hand(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.hand", {"color"}, 1};
    uint8_t c = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Color, c))) return nullptr;
    Read a(self);
    return a ? new_hand(a.pos().hand(Color(c & 1)).value) : nullptr;
}

PyObject* Board_king_square(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.king_square", {"color"}, 1};
    uint8_t c = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Color, c))) return nullptr;
    Read a(self);
    return a ? new_square(a.pos().king_square(Color(c & 1))) : nullptr;
}

PyObject* bb_result(Bitboard b) { return new_bitboard(b.low(), b.high()); }

template <Bitboard (*F)(const Position&)>
PyObject* Board_bitboard(PyObject* self, PyObject*) {
    Read a(self);
    return a ? bb_result(F(a.pos())) : nullptr;
}
Bitboard occupied_of(const Position& p) { return p.pieces(); }
Bitboard empties_of(const Position& p) { return ~p.pieces(); }
Bitboard golds_of(const Position& p) { return p.bitboards().golds; }
Bitboard bishop_horse_of(const Position& p) { return p.bitboards().bishop_horse; }
Bitboard rook_dragon_of(const Position& p) { return p.bitboards().rook_dragon; }

PyObject* Board_pieces_by_type(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.pieces_by_type", {"piece_type"}, 1};
    uint8_t pt = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.PieceType, pt))) return nullptr;
    Read a(self);
    return a ? bb_result(a.pos().pieces(PieceType(pt & 15))) : nullptr;
}

PyObject* Board_pieces_by_color(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.pieces_by_color", {"color"}, 1};
    uint8_t c = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Color, c))) return nullptr;
    Read a(self);
    return a ? bb_result(a.pos().pieces(Color(c & 1))) : nullptr;
}

PyObject* Board_pieces_for(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.pieces_for", {"piece_type", "color"}, 2};
    uint8_t pt = 0, c = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.PieceType, pt), value_arg(state.Color, c))) return nullptr;
    Read a(self);
    return a ? bb_result(a.pos().pieces(Color(c & 1), PieceType(pt & 15))) : nullptr;
}

PyObject* Board_attackers_to(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.attackers_to", {"square", "occupied"}, 2};
    uint8_t s = 0;
    Bitboard occ;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Square, s), mut_value_arg(state.Bitboard, occ)) ||
        !square_or_none(s))
        return nullptr;
    Read a(self);
    if (!a) return nullptr;
    if (s >= SQUARE_NB) return bb_result(EMPTY_BB);
    const Position& p = a.pos();
    return bb_result(p.attackers_to_color_fast_for(BLACK, Square(s), occ) |
                     p.attackers_to_color_fast_for(WHITE, Square(s), occ));
}

PyObject* Board_attackers_to_color(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.attackers_to_color", {"color", "square", "occupied"}, 3};
    uint8_t c = 0, s = 0;
    Bitboard occ;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Color, c), value_arg(state.Square, s),
               mut_value_arg(state.Bitboard, occ)) ||
        !square_or_none(s))
        return nullptr;
    Read a(self);
    if (!a) return nullptr;
    if (s >= SQUARE_NB) return bb_result(EMPTY_BB);
    return bb_result(a.pos().attackers_to_color_fast_for(Color(c & 1), Square(s), occ));
}

PyObject* Board_attackers_to_color_current(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                           PyObject* kwnames) {
    static const Signature sig{"Board.attackers_to_color_current", {"color", "square"}, 2};
    uint8_t c = 0, s = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Color, c), value_arg(state.Square, s)) ||
        !square_or_none(s))
        return nullptr;
    Read a(self);
    if (!a) return nullptr;
    if (s >= SQUARE_NB) return bb_result(EMPTY_BB);
    return bb_result(a.pos().attackers_to_color_fast_for(Color(c & 1), Square(s), a.pos().pieces()));
}

PyObject* Board_is_attacked_by(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.is_attacked_by", {"square", "by_color"}, 2};
    uint8_t s = 0, c = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Square, s), value_arg(state.Color, c)) ||
        !square_or_none(s))
        return nullptr;
    Read a(self);
    if (!a) return nullptr;
    return boolean(s < SQUARE_NB && a.pos().attacked_by_color_fast_for(Color(c & 1), Square(s), a.pos().pieces()));
}

PyObject* Board_attacks_by(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.attacks_by", {"color", "piece_type"}, 2};
    uint8_t c = 0, pt = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Color, c), value_arg(state.PieceType, pt))) return nullptr;
    Read a(self);
    if (!a) return nullptr;
    const Position& p = a.pos();
    Bitboard result;
    for (Bitboard b = p.pieces(Color(c & 1), PieceType(pt & 15)); b;)
        result |= piece_attacks(PieceType(pt & 15), b.pop_lsb(), Color(c & 1), p.pieces());
    return bb_result(result);
}

PyObject* Board_is_legal_move(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.is_legal_move", {"move"}, 1};
    uint16_t m = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Move, m))) return nullptr;
    Read a(self);
    if (!a) return nullptr;
    return boolean(a.pos().is_legal_move32(a.pos().move32_from_move(Move(m))));
}

PyObject* Board_is_legal_move32(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.is_legal_move32", {"move"}, 1};
    uint32_t m = 0;
    if (!parse(sig, args, nargs, kwnames, value_arg(state.Move32, m))) return nullptr;
    Read a(self);
    return a ? boolean(a.pos().is_legal_move32(Move32(m))) : nullptr;
}

// The generated moves as new Move or Move32 objects.
template <bool Legal, bool Full>
PyObject* Board_moves(PyObject* self, PyObject*) {
    Read a(self);
    if (!a) return nullptr;
    const Position& p = a.pos();
    MoveList list;
    if (Legal) generate_legal(p, list);
    else generate_pseudo_legal(p, list);
    Ref result(PyList_New(Py_ssize_t(list.size())));
    if (!result) return nullptr;
    for (size_t i = 0; i < list.size(); ++i) {
        PyObject* m = Full ? new_move32(p.move32_from_generated(list[i])) : new_move(list[i]);
        if (!m) return nullptr;
        PyList_SET_ITEM(result.get(), Py_ssize_t(i), m);
    }
    return result.release();
}

PyObject* Board_is_in_check(PyObject* self, PyObject*) {
    Read a(self);
    return a ? boolean(a.pos().in_check()) : nullptr;
}

PyObject* Board_is_mated(PyObject* self, PyObject*) {
    Read a(self);
    return a ? boolean(a.pos().is_mated()) : nullptr;
}

PyObject* Board_repetition_state(PyObject* self, PyObject*) {
    Read a(self);
    return a ? new_repetition_state(uint8_t(a.pos().repetition_state())) : nullptr;
}

PyObject* Board_is_repetition(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.is_repetition", {"threshold"}, 0};
    uint8_t threshold = 3;
    if (!parse(sig, args, nargs, kwnames, int_arg(threshold))) return nullptr;
    Read a(self);
    return a ? boolean(a.pos().is_repetition(threshold)) : nullptr;
}

PyObject* Board_to_svg(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.to_svg", {"last_move", "scale"}, 0};
    PyObject* last = nullptr;
    double scale = 1.0;
    if (!parse(sig, args, nargs, kwnames, any_arg(last), float_arg(scale))) return nullptr;
    Read a(self);
    if (!a) return nullptr;
    const Position& p = a.pos();
    std::optional<Move32> highlight;
    if (last && last != Py_None) {
        uint32_t m;
        if (PyObject_TypeCheck(last, state.Move32)) m = unbox<uint32_t>(last);
        else if (PyObject_TypeCheck(last, state.Move)) m = p.move32_from_move(Move(unbox<uint16_t>(last)));
        else return type_error("move must be Move32 or Move");
        if (!svg_last_move_ok(m)) return value_error("invalid move value");
        highlight = Move32(m);
    }
    // A scale that is not a positive finite number would write sizes such
    // as "inf" or "nan" that no SVG reader accepts.
    float s = float(scale);
    if (!(s > 0.0f) || !std::isfinite(s * 230.0f)) s = 1.0f;
    return new_svg(render_svg(p.board(), p.hands(), highlight, s));
}

template <ValidateMode Mode>
PyObject* Board_validate(PyObject* self, PyObject*) {
    Read a(self);
    if (!a) return nullptr;
    return validate_result(a.pos().board(), a.pos().hands(), Mode);
}

PyObject* Board_can_declare_win(PyObject* self, PyObject*) {
    Read a(self);
    return a ? boolean(can_declare_win(a.pos())) : nullptr;
}

// Declaration rules: 0 none (what every load sets), 1 and 2 the 31-point
// rule, 3 and 4 the 28/27-point rule (2 and 4 adjusted for the material in
// play), 5 the try rule, 6 none.
PyObject* Board_set_entering_king_rule(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.set_entering_king_rule", {"rule"}, 1};
    uint8_t rule = 0;
    if (!parse(sig, args, nargs, kwnames, int_arg(rule))) return nullptr;
    if (rule > ENTERING_NONE_EXPLICIT) return value_error("entering king rule must be 0..6");
    Write a(self);
    if (!a) return nullptr;
    load_entering_king_rule(a.pos(), rule);
    return none();
}

PyObject* Board_entering_king_rule(PyObject* self, void*) {
    Read a(self);
    return a ? integer(a.pos().entering_king_rule()) : nullptr;
}

template <bool Is32>
PyObject* Board_apery_move32_from(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{Is32 ? "Board.apery_move32_from_move32" : "Board.apery_move32_from_move", {"mv"}, 1};
    uint32_t m = 0;
    uint16_t m16 = 0;
    bool ok = Is32 ? parse(sig, args, nargs, kwnames, value_arg(state.Move32, m))
                   : parse(sig, args, nargs, kwnames, value_arg(state.Move, m16));
    if (!ok) return nullptr;
    return apery_move32_of(self, Is32 ? uint16_t(m) : m16);
}

PyMethodDef Board_methods[] = {
    ZK_NOARGS("reset", Board_reset, "reset($self)"),
    ZK_METHOD("set_sfen", Board_set_sfen, "set_sfen($self, sfen)"),
    ZK_METHOD("set_position_state", Board_set_position_state, "set_position_state($self, state)"),
    ZK_METHOD("set_usi_position", Board_set_usi_position, "set_usi_position($self, position)"),
    ZK_NOARGS("copy", Board_copy, "copy($self)"),
    ZK_NOARGS("__copy__", Board_copy, "__copy__($self)"),
    ZK_NOARGS("to_sfen", Board_to_sfen, "to_sfen($self)"),
    ZK_NOARGS("to_position_state", Board_to_position_state, "to_position_state($self)"),
    ZK_METHOD("to_packed_sfen", Board_to_packed_sfen, "to_packed_sfen($self, out=None)"),
    ZK_METHOD("set_packed_sfen", Board_set_packed_sfen, "set_packed_sfen($self, psfen)"),
    ZK_METHOD("to_hcp", Board_to_hcp, "to_hcp($self, out=None)"),
    ZK_METHOD("set_hcp", Board_set_hcp, "set_hcp($self, hcp, game_ply=1)"),
    ZK_METHOD("to_psv", Board_to_psv, "to_psv($self, mv=None, score=0, game_result=None, game_ply=None, out=None)"),
    ZK_METHOD("to_hcpe", Board_to_hcpe, "to_hcpe($self, best_move=None, score=0, game_result=None, out=None)"),
    ZK_NOARGS("zobrist_hash", Board_zobrist_hash, "zobrist_hash($self)"),
    ZK_METHOD("move32_from_move", Board_move32_from_move, "move32_from_move($self, mv)"),
    ZK_METHOD("move_from_csa", Board_move_from_csa, "move_from_csa($self, csa)"),
    ZK_METHOD("apery_move32_from_move", Board_apery_move32_from<false>, "apery_move32_from_move($self, mv)"),
    ZK_METHOD("apery_move32_from_move32", Board_apery_move32_from<true>, "apery_move32_from_move32($self, mv)"),
    ZK_METHOD("apply_move", Board_apply_move<false>, "apply_move($self, move)"),
    ZK_METHOD("push_move", Board_apply_move<true>, "push_move($self, move)"),
    ZK_METHOD("apply_move32", Board_apply_move32<false>, "apply_move32($self, move)"),
    ZK_METHOD("push_move32", Board_apply_move32<true>, "push_move32($self, move)"),
    ZK_METHOD("apply_usi", Board_apply_usi<false>, "apply_usi($self, usi)"),
    ZK_METHOD("push_usi", Board_apply_usi<true>, "push_usi($self, usi)"),
    ZK_METHOD("apply_csa", Board_apply_csa, "apply_csa($self, csa)"),
    ZK_METHOD("undo_move", Board_undo<false>, "undo_move($self, move)"),
    ZK_METHOD("undo_move32", Board_undo<true>, "undo_move32($self, move)"),
    ZK_NOARGS("pop", Board_pop, "pop($self)"),
    ZK_NOARGS("last_move", Board_last_move, "last_move($self)"),
    ZK_METHOD("piece_on", Board_piece_on, "piece_on($self, square)"),
    ZK_METHOD("is_square_empty", Board_is_square_empty, "is_square_empty($self, square)"),
    ZK_METHOD("hand", Board_hand, "hand($self, color)"),
    ZK_METHOD("king_square", Board_king_square, "king_square($self, color)"),
    ZK_NOARGS("pieces", Board_bitboard<occupied_of>, "pieces($self)"),
    ZK_NOARGS("empties", Board_bitboard<empties_of>, "empties($self)"),
    ZK_METHOD("pieces_by_type", Board_pieces_by_type, "pieces_by_type($self, piece_type)"),
    ZK_METHOD("pieces_by_color", Board_pieces_by_color, "pieces_by_color($self, color)"),
    ZK_METHOD("pieces_for", Board_pieces_for, "pieces_for($self, piece_type, color)"),
    ZK_NOARGS("golds", Board_bitboard<golds_of>, "golds($self)"),
    ZK_NOARGS("bishop_horse", Board_bitboard<bishop_horse_of>, "bishop_horse($self)"),
    ZK_NOARGS("rook_dragon", Board_bitboard<rook_dragon_of>, "rook_dragon($self)"),
    ZK_METHOD("attackers_to", Board_attackers_to, "attackers_to($self, square, occupied)"),
    ZK_METHOD("attackers_to_color", Board_attackers_to_color, "attackers_to_color($self, color, square, occupied)"),
    ZK_METHOD("attackers_to_color_current", Board_attackers_to_color_current,
              "attackers_to_color_current($self, color, square)"),
    ZK_METHOD("is_attacked_by", Board_is_attacked_by, "is_attacked_by($self, square, by_color)"),
    ZK_METHOD("attacks_by", Board_attacks_by, "attacks_by($self, color, piece_type)"),
    ZK_METHOD("is_legal_move", Board_is_legal_move, "is_legal_move($self, move)"),
    ZK_METHOD("is_legal_move32", Board_is_legal_move32, "is_legal_move32($self, move)"),
    ZK_NOARGS("legal_moves", (Board_moves<true, false>), "legal_moves($self)"),
    ZK_NOARGS("legal_moves_full", (Board_moves<true, true>), "legal_moves_full($self)"),
    ZK_NOARGS("pseudo_legal_moves", (Board_moves<false, false>), "pseudo_legal_moves($self)"),
    ZK_NOARGS("pseudo_legal_moves_full", (Board_moves<false, true>), "pseudo_legal_moves_full($self)"),
    ZK_NOARGS("is_in_check", Board_is_in_check, "is_in_check($self)"),
    ZK_NOARGS("is_mated", Board_is_mated, "is_mated($self)"),
    ZK_METHOD("to_svg", Board_to_svg, "to_svg($self, last_move=None, scale=1.0)"),
    ZK_NOARGS("validate", Board_validate<ValidateMode::FIRST>, "validate($self)"),
    ZK_NOARGS("is_valid", Board_validate<ValidateMode::IS_VALID>, "is_valid($self)"),
    ZK_NOARGS("validate_all", Board_validate<ValidateMode::ALL>, "validate_all($self)"),
    ZK_NOARGS("can_declare_win", Board_can_declare_win, "can_declare_win($self)"),
    ZK_METHOD("set_entering_king_rule", Board_set_entering_king_rule, "set_entering_king_rule($self, rule)"),
    ZK_NOARGS("repetition_state", Board_repetition_state, "repetition_state($self)"),
    ZK_METHOD("is_repetition", Board_is_repetition, "is_repetition($self, threshold=3)"),
    {},
};

PyGetSetDef Board_getset[] = {
    {"turn", Board_turn, nullptr, nullptr, nullptr},
    {"game_ply", Board_game_ply, nullptr, nullptr, nullptr},
    {"entering_king_rule", Board_entering_king_rule, nullptr, nullptr, nullptr},
    {},
};

PyType_Slot Board_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(tp_new<Board_new>)},
    {Py_tp_dealloc, reinterpret_cast<void*>(Board_dealloc)},
    {Py_tp_methods, Board_methods},
    {Py_tp_getset, Board_getset},
    {},
};

}  // namespace

const Position* read_board(PyObject* board) {
    BoardObject* b = as_board(board);
    return may_access<false>(b) ? b->pos : nullptr;
}

PyObject* new_board(Position&& pos) {
    auto* p = new Position(std::move(pos));
    p->reserve_plies(RESERVED_PLIES);
    return wrap_position(state.Board, p);
}

bool register_board(PyObject* module) {
    state.Board = make_type({"zelkor.Board", "Board(sfen=None)\n--\n\n", sizeof(BoardObject), Board_slots,
                             tp_vectorcall<Board_new>});
    return state.Board && add_type(module, state.Board);
}

}  // namespace zelkor::py
