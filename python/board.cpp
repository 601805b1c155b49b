// Board: a position to play on, bound to the thread that made it.
#include <cmath>
#include <string>

#include "binding.h"
#include "board/initial_positions.h"
#include "board/movegen/generate.h"
#include "board/position/declaration.h"
#include "board/position/usi_position.h"
#include "board/position/position.h"
#include "board/svg.h"
#include "records/formats/csa_move.h"
#include "records/formats/csa_writer.h"
#include "records/formats/kif.h"
#include "types/apery_move.h"
#include "board_methods.h"
#include "validation.h"

namespace zelkor::py {

// Exposes a position to Python as a mutable Board, with small functions that load, move, query,
// draw and validate it and two tables that hand them to the binding layer. The storage owns its
// Position on the heap and notes the token of the thread that built it. Loaders report failure as
// error values, which become Python exceptions here. Moves given as text are widened to Move32
// against the current position and then applied through a legality test. Undo compares its
// argument with the last move the position keeps, so moves have to come off in the reverse of the
// order they went on.
Storage<Position>::Storage(Position&& p) : pos(new Position(std::move(p))), owner(current_thread_token()) {}
Storage<Position>::Storage(const Position& p) : pos(new Position(p)), owner(current_thread_token()) {}
// pos is an owning raw pointer: two storages holding the same one would free it twice.
Storage<Position>::~Storage() { delete pos; }

namespace {

// The start position is parsed once, on the first call, and C++ makes that initialisation safe
// when threads race to it. Callers get a const reference, so anyone who wants to edit the state
// must copy it, as Board_new does.
const PositionState& startpos_state() {
    static const PositionState s = [] {
        PositionState st;
        parse_sfen(STARTPOS_SFEN, st);
        return st;
    }();
    return s;
}

// ---------------------------------------------------------------------------
// Construction and loading

PyObject* Board_new(std::optional<std::string_view> sfen) {
    // Starts from a copy of the cached state, so parsing writes to a local and a missing sfen
    // simply leaves the start position.
    PositionState s = startpos_state();
    if (sfen)
        if (auto e = parse_sfen(*sfen, s)) return raise_value_error(to_string(*e));
    Position pos;
    // A second gate after parsing: text can be well formed and still describe a state that the
    // position refuses. No Board object exists yet at this point, so a failure leaves nothing to
    // undo.
    if (auto e = pos.set_position_state(s)) return raise_value_error(to_string(*e));
    return box(std::move(pos));
}

void reset(Position& pos) { (void)pos.set_position_state(startpos_state()); }  // the start position always loads

PyObject* set_sfen(Position& pos, std::string_view sfen) {
    if (auto e = pos.set_sfen(sfen)) return raise_value_error(to_string(*e));
    return none();
}

PyObject* set_position_state(Position& pos, PositionState s) {
    if (auto e = pos.set_position_state(s)) return raise_value_error(to_string(*e));
    return none();
}

PyObject* set_usi_position(Position& pos, std::string_view text) {
    // Read into a scratch position so that a failure leaves the board as it was.
    Position scratch;
    if (auto e = parse_usi_position_inner(text, scratch)) return raise(*e);
    pos = std::move(scratch);
    return none();
}

Position copy(const Position& pos) { return pos; }

// ---------------------------------------------------------------------------
// Output

std::string to_sfen(const Position& pos) { return pos.sfen(); }
std::string board_to_csa(const Position& pos) { return position_to_csa(pos); }
PositionState to_position_state(const Position& pos) { return pos.position_state(); }
uint64_t zobrist_hash(const Position& pos) { return pos.key(); }

// ---------------------------------------------------------------------------
// Moves

// Checks legality, then applies: the one road every move takes. Flattened:
// the test, the check detection and the update read the same squares and
// records, and one body lets them share the loads.
[[gnu::flatten]] PyObject* apply_checked(Position& pos, Move32 m, bool push) {
    // The legality test and the update are one call, so a refused move is reported without a
    // separate test beforehand. This function does not check the form of the move value; its
    // callers screen that first.
    if (!pos.apply_if_legal(m)) return raise_value_error("illegal move");
    return push ? box(m) : none();
}

// Takes the 16-bit form and lets the position work out the full move. The full move comes back in
// applied, so push_move returns a Move32 although it was given a Move, and apply_move returns
// None.
template <bool Push>
[[gnu::flatten]] PyObject* apply_move(Position& pos, Move m) {
    Move32 applied;
    if (!pos.apply_if_legal(m, applied)) return raise_value_error("illegal move");
    return Push ? box(applied) : none();
}

// A Move32 from Python may hold a value that is no board move, so its form is checked before the
// position looks at it. That is why a malformed value and an illegal move give different messages.
template <bool Push>
PyObject* apply_move32(Position& pos, Move32 m) {
    if (!is_valid_board_move(m)) return raise_value_error("invalid move value");
    return apply_checked(pos, m, Push);
}

template <bool Push>
PyObject* apply_usi(Position& pos, std::string_view usi) {
    auto m = move_from_usi(usi);
    if (!m) return raise_value_error("invalid USI move");
    // USI text yields only the 16-bit move, and the position supplies the rest. The call can
    // therefore fail in three ways, each with its own message: the text does not parse, the
    // widened value is no board move, or the move is illegal.
    Move32 m32 = pos.move32_from_move(*m);
    if (!is_valid_board_move(m32)) return raise_value_error("invalid move value");
    return apply_checked(pos, m32, Push);
}

PyObject* apply_csa(Position& pos, std::string_view csa) {
    // CSA text is read against the current position, and 0 is the parser's failure value. It must
    // be caught here, before the move goes on to the legality test.
    Move32 m = move_from_csa(pos, csa);
    if (m == 0) return raise_value_error("invalid CSA move");
    return apply_checked(pos, m, false);
}

// Uses the same parser as apply_csa but leaves the position alone, and adds no legality test of
// its own. A result from here can still be refused by apply_move32.
PyObject* move_from_csa_text(const Position& pos, std::string_view csa) {
    Move32 m = move_from_csa(pos, csa);
    return m == 0 ? raise_value_error("invalid CSA move") : box(m);
}

// Widening returns 0 when it has no full move to give, and that becomes an error rather than a
// Move32 of value 0.
PyObject* move32_from_move(const Position& pos, Move m) {
    Move32 m32 = pos.move32_from_move(m);
    return m32 == 0 ? raise_value_error("invalid move value") : box(m32);
}

// The stored last move, or 0 when there is none to undo.
Move32 undoable_last_move(const Position& pos) {
    // The stored value need not be a board move. Folding such values to 0 lets undo_refused, pop
    // and last_move test for one thing only.
    Move32 last = Move32(pos.last_move());
    return is_valid_board_move(last) ? last : Move32(0);
}

// An undo that is not of the last applied move, or at the root. Out of
// line: its messages would give the common road a large frame.
template <class M>
[[gnu::noinline]] PyObject* undo_refused(Position& pos, M m) {
    Move32 last = pos.last_move();
    // M(last) brings the stored move to the caller's form, so undo_move compares 16-bit moves and
    // undo_move32 compares the full value.
    if (undoable_last_move(pos) == 0 || M(last) != m) return raise_value_error("can only undo the last move");
    // Reached only at the root. Above it, undo comes here only when the moves differ, and the line
    // before has then already returned. The undo call is made for the error it gives back, which
    // is why its result is dereferenced without a test.
    return raise(*pos.undo_move32(last));
}

// Above the root the stored last move is one that was applied, so a board
// move: the common road checks neither it nor the root's refusal. At the
// root a dropped history can leave a last move that names the move but
// cannot be undone. Flattened, so that the undo is inlined: a call of its
// own costs as much as undoing a quiet move.
template <class M>
[[gnu::flatten]] PyObject* undo(Position& pos, M m) {
    Move32 last = pos.last_move();
    // The root test guards the unchecked undo below, which makes no such test itself. Dropping it
    // would let an undo run with no earlier state to return to.
    if (pos.state_top() != 0 && M(last) == m) [[likely]] {
        pos.undo_move32_unchecked_for(last);
        return none();
    }
    return undo_refused(pos, m);
}

[[gnu::flatten]] PyObject* pop(Position& pos) {
    Move32 last = pos.last_move();
    // At the root there are two cases. With no usable last move pop returns None, and with one
    // that can no longer be undone it raises the position's own error.
    if (pos.state_top() == 0) return undoable_last_move(pos) == 0 ? none() : raise(*pos.undo_move32(last));
    // The result object is made before the board changes. If the allocation failed after the undo,
    // the caller would see an exception and a board that had moved back all the same.
    Ref result(box(last));
    if (!result) return nullptr;
    pos.undo_move32_unchecked_for(last);
    // Gives the reference to the caller; without release the Ref would drop it on return.
    return result.release();
}

// Reports a move even at the root if the position still names one, so a value here does not
// promise that pop will succeed.
std::optional<Move32> last_move(const Position& pos) {
    Move32 last = undoable_last_move(pos);
    return last ? std::optional(last) : std::nullopt;
}

// The conversion asks for the piece on a square through the callback and gets the answer from the
// board as it stands. Convert before applying the move, since the same squares may hold something
// else afterwards.
AperyMove32 apery_move32_of(const Position& pos, Move m) {
    return zelkor::apery_move32_from_move(m, [&](Square s) { return pos.piece_on(s); });
}
AperyMove32 apery_from_move(const Position& pos, Move m) { return apery_move32_of(pos, m); }
// Narrows to 16 bits first, so whatever else the Move32 carries is ignored and the piece is read
// from this board. Both entry points thus agree for the same 16-bit move.
AperyMove32 apery_from_move32(const Position& pos, Move32 m) { return apery_move32_of(pos, move16(m)); }

// ---------------------------------------------------------------------------
// Queries

// NONE is an answerable square here; the codes above it are not.
bool square_or_none(Square s) {
    if (s <= SQ_NONE) return true;
    PyErr_SetString(PyExc_ValueError, "square must be on board or NONE");
    return false;
}

Color turn(const Position& pos) { return pos.side_to_move(); }
uint32_t game_ply(const Position& pos) { return pos.game_ply(); }

PyObject* piece_on(const Position& pos, Square s) {
    if (!square_or_none(s)) return nullptr;
    // NONE passes the check above but has no place on the board, so it is answered as NO_PIECE
    // without a lookup.
    return box(s < SQUARE_NB ? pos.piece_on(s) : NO_PIECE);
}

PyObject* is_square_empty(const Position& pos, Square s) {
    if (!square_or_none(s)) return nullptr;
    // The range test must stay on the left: it keeps NONE away from the board lookup and makes it
    // count as empty, in step with piece_on.
    return to_python(s >= SQUARE_NB || pos.piece_on(s) == NO_PIECE);
}

Hand hand(const Position& pos, Color c) { return pos.hand(c); }
Square king_square(const Position& pos, Color c) { return pos.king_square(c); }

Bitboard occupied(const Position& p) { return p.pieces(); }
Bitboard empties(const Position& p) { return ~p.pieces(); }
Bitboard golds(const Position& p) { return p.bitboards().golds; }
Bitboard bishop_horse(const Position& p) { return p.bitboards().bishop_horse; }
Bitboard rook_dragon(const Position& p) { return p.bitboards().rook_dragon; }
Bitboard pieces_by_type(const Position& p, PieceType pt) { return p.pieces(pt); }
Bitboard pieces_by_color(const Position& p, Color c) { return p.pieces(c); }
Bitboard pieces_for(const Position& p, PieceType pt, Color c) { return p.pieces(c, pt); }

// The blockers come from the caller, not from the board, so a square can be taken out of occupied
// to see what bears on s through it. The two colours are looked up separately and joined. NONE has
// no attackers and gives the empty set.
PyObject* attackers_to(const Position& p, Square s, Bitboard occupied) {
    if (!square_or_none(s)) return nullptr;
    if (s >= SQUARE_NB) return box(EMPTY_BB);
    return box(p.attackers_to_color_fast_for(BLACK, s, occupied) | p.attackers_to_color_fast_for(WHITE, s, occupied));
}

PyObject* attackers_to_color(const Position& p, Color c, Square s, Bitboard occupied) {
    if (!square_or_none(s)) return nullptr;
    return box(s < SQUARE_NB ? p.attackers_to_color_fast_for(c, s, occupied) : EMPTY_BB);
}

PyObject* attackers_to_color_current(const Position& p, Color c, Square s) {
    // Same query with the board's real occupancy. The square is checked in the function called.
    return attackers_to_color(p, c, s, p.pieces());
}

PyObject* is_attacked_by(const Position& p, Square s, Color c) {
    if (!square_or_none(s)) return nullptr;
    // NONE is attacked by nobody; && stops before the lookup in that case.
    return to_python(s < SQUARE_NB && p.attacked_by_color_fast_for(c, s, p.pieces()));
}

Bitboard attacks_by(const Position& p, Color c, PieceType pt) {
    Bitboard result;
    // b is a copy that loses one square per round until it is empty, so the position is not
    // changed. The attacks are joined as a set: a square hit by two of the pieces appears once,
    // and the result cannot tell how many attack it.
    for (Bitboard b = p.pieces(c, pt); b;) result |= piece_attacks(pt, b.pop_lsb(), c, p.pieces());
    return result;
}

// The move is widened first, so both forms are judged by the same test.
bool is_legal_move(const Position& p, Move m) { return p.is_legal_move32(p.move32_from_move(m)); }
bool is_legal_move32(const Position& p, Move32 m) { return p.is_legal_move32(m); }

// The generated moves as new Move or Move32 objects.
template <bool Legal, bool Full>
PyObject* moves(const Position& p) {
    MoveList list;
    if (Legal) generate_legal(p, list);
    else generate_pseudo_legal(p, list);
    // The list starts with null slots that the loop fills. If a move object cannot be made, the
    // early return lets the Ref free the partly filled list, which CPython allows.
    Ref result(PyList_New(Py_ssize_t(list.size())));
    if (!result) return nullptr;
    for (size_t i = 0; i < list.size(); ++i) {
        PyObject* m = Full ? box(p.move32_from_generated(list[i])) : shared_value<Move, 65536>(Move(list[i]));
        if (!m) return nullptr;
        // Takes over the reference to m, so it must not be released here as well. It also does no
        // bounds check, which holds because the list was made with list.size() slots.
        PyList_SET_ITEM(result.get(), Py_ssize_t(i), m);
    }
    return result.release();
}

bool is_in_check(const Position& p) { return p.in_check(); }
bool is_mated(const Position& p) { return p.is_mated(); }
RepetitionState repetition_state(const Position& p) { return p.repetition_state(); }
bool is_repetition(const Position& p, uint8_t threshold) { return p.is_repetition(threshold); }

// last arrives as a plain object because two move classes are accepted and None means no
// highlight. A Move is widened against this board first, and both forms then pass the same check
// before drawing.
PyObject* to_svg(const Position& p, PyObject* last, double scale) {
    std::optional<Move32> highlight;
    if (last != Py_None) {
        Move32 m;
        if (is_instance<Move32>(last)) m = value_of<Move32>(last);
        else if (is_instance<Move>(last)) m = p.move32_from_move(value_of<Move>(last));
        else return raise_type_error("move must be Move32 or Move");
        if (!svg_last_move_ok(m)) return raise_value_error("invalid move value");
        highlight = m;
    }
    // A scale that is not a positive finite number would write sizes such
    // as "inf" or "nan" that no SVG reader accepts.
    float s = float(scale);
    // Written as !(s > 0) so that NaN is caught too, since a comparison with NaN is false. The
    // product is tested because a finite scale can still overflow once multiplied: 1e38 fits a
    // float, but 1e38 * 230 does not. Such scales, like 0 and negative ones, fall back to 1.
    if (!(s > 0.0f) || !std::isfinite(s * 230.0f)) s = 1.0f;
    return box(SvgImage{render_svg(p.board(), p.hands(), highlight, s)});
}

PyObject* to_bod(const Position& p) {
    auto diagram = board_to_bod_with_last_move(p);
    // The diagram includes the last move, so a position whose last move cannot be written gives an
    // error instead of a diagram without it.
    return diagram ? text(*diagram) : raise_value_error("invalid move");
}

// Notebooks draw a board by itself with this: the same image as to_svg().
std::string repr_svg(const Position& p) { return render_svg(p.board(), p.hands(), std::nullopt, 1.0f); }

PyObject* validate_first(const Position& p) { return first_issue(p.board(), p.hands(), p.side_to_move()); }
// True when validate finds no issue. It takes the same board, hands and side to move as the other
// two validators.
bool is_valid(const Position& p) { return !validate(p.board(), p.hands(), p.side_to_move()); }
ValidationReport validate_every(const Position& p) { return validate_all(p.board(), p.hands(), p.side_to_move()); }

bool declare_win(const Position& p) { return can_declare_win(p); }

// Declaration rules: 0 none (what every load sets), 1 and 2 the 31-point
// rule, 3 and 4 the 28/27-point rule (2 and 4 adjusted for the material in
// play), 5 the try rule, 6 none.
PyObject* set_entering_king_rule(Position& p, uint8_t rule) {
    // rule is unsigned, so only the upper end needs a test. As loading puts the rule back to 0,
    // set it after loading a position, not before.
    if (rule > ENTERING_NONE_EXPLICIT) return raise_value_error("entering king rule must be 0..6");
    load_entering_king_rule(p, rule);
    return none();
}

uint8_t entering_king_rule(const Position& p) { return p.entering_king_rule(); }

using Methods = ClassMethods<Position>;

// The template arguments pick the variant: Push returns the applied move, and moves takes Legal
// and then Full. copy is listed twice because Python's copy module looks for __copy__. The
// training data functions take self as a plain object and do their own borrowing. The empty entry
// ends the table, so new methods go above it.
PyMethodDef Board_methods[] = {
    Methods::method<"reset($self)", reset>(),
    Methods::method<"set_sfen($self, sfen)", set_sfen>(),
    Methods::method<"set_position_state($self, state)", set_position_state>(),
    Methods::method<"set_usi_position($self, position)", set_usi_position>(),
    Methods::method<"copy($self)", copy>(),
    Methods::method<"__copy__($self)", copy>(),
    Methods::method<"to_sfen($self)", to_sfen>(),
    Methods::method<"to_position_state($self)", to_position_state>(),
    Methods::method<"to_packed_sfen($self, out=None)", board_to_packed_sfen>(),
    Methods::method<"set_packed_sfen($self, psfen)", board_set_packed_sfen>(),
    Methods::method<"to_hcp($self, out=None)", board_to_hcp>(),
    Methods::method<"set_hcp($self, hcp, game_ply=1)", board_set_hcp>(),
    Methods::method<"to_psv($self, mv=None, score=0, game_result=None, game_ply=None, out=None)", board_to_psv>(),
    Methods::method<"to_hcpe($self, best_move=None, score=0, game_result=None, out=None)", board_to_hcpe>(),
    Methods::method<"to_csa($self)", board_to_csa>(),
    Methods::method<"zobrist_hash($self)", zobrist_hash>(),
    Methods::method<"move32_from_move($self, mv)", move32_from_move>(),
    Methods::method<"move_from_csa($self, csa)", move_from_csa_text>(),
    Methods::method<"apery_move32_from_move($self, mv)", apery_from_move>(),
    Methods::method<"apery_move32_from_move32($self, mv)", apery_from_move32>(),
    Methods::method<"apply_move($self, move)", apply_move<false>>(),
    Methods::method<"push_move($self, move)", apply_move<true>>(),
    Methods::method<"apply_move32($self, move)", apply_move32<false>>(),
    Methods::method<"push_move32($self, move)", apply_move32<true>>(),
    Methods::method<"apply_usi($self, usi)", apply_usi<false>>(),
    Methods::method<"push_usi($self, usi)", apply_usi<true>>(),
    Methods::method<"apply_csa($self, csa)", apply_csa>(),
    Methods::method<"undo_move($self, move)", undo<Move>>(),
    Methods::method<"undo_move32($self, move)", undo<Move32>>(),
    Methods::method<"pop($self)", pop>(),
    Methods::method<"last_move($self)", last_move>(),
    Methods::method<"piece_on($self, square)", piece_on>(),
    Methods::method<"is_square_empty($self, square)", is_square_empty>(),
    Methods::method<"hand($self, color)", hand>(),
    Methods::method<"king_square($self, color)", king_square>(),
    Methods::method<"pieces($self)", occupied>(),
    Methods::method<"empties($self)", empties>(),
    Methods::method<"pieces_by_type($self, piece_type)", pieces_by_type>(),
    Methods::method<"pieces_by_color($self, color)", pieces_by_color>(),
    Methods::method<"pieces_for($self, piece_type, color)", pieces_for>(),
    Methods::method<"golds($self)", golds>(),
    Methods::method<"bishop_horse($self)", bishop_horse>(),
    Methods::method<"rook_dragon($self)", rook_dragon>(),
    Methods::method<"attackers_to($self, square, occupied)", attackers_to>(),
    Methods::method<"attackers_to_color($self, color, square, occupied)", attackers_to_color>(),
    Methods::method<"attackers_to_color_current($self, color, square)", attackers_to_color_current>(),
    Methods::method<"is_attacked_by($self, square, by_color)", is_attacked_by>(),
    Methods::method<"attacks_by($self, color, piece_type)", attacks_by>(),
    Methods::method<"is_legal_move($self, move)", is_legal_move>(),
    Methods::method<"is_legal_move32($self, move)", is_legal_move32>(),
    Methods::method<"legal_moves($self)", moves<true, false>>(),
    Methods::method<"legal_moves_full($self)", moves<true, true>>(),
    Methods::method<"pseudo_legal_moves($self)", moves<false, false>>(),
    Methods::method<"pseudo_legal_moves_full($self)", moves<false, true>>(),
    Methods::method<"is_in_check($self)", is_in_check>(),
    Methods::method<"is_mated($self)", is_mated>(),
    Methods::method<"to_svg($self, last_move=None, scale=1.0)", to_svg>(),
    Methods::method<"to_bod($self)", to_bod>(),
    Methods::method<"_repr_svg_($self)", repr_svg>(),
    Methods::method<"validate($self)", validate_first>(),
    Methods::method<"is_valid($self)", is_valid>(),
    Methods::method<"validate_all($self)", validate_every>(),
    Methods::method<"can_declare_win($self)", declare_win>(),
    Methods::method<"set_entering_king_rule($self, rule)", set_entering_king_rule>(),
    Methods::method<"repetition_state($self)", repetition_state>(),
    Methods::method<"is_repetition($self, threshold=3)", is_repetition>(),
    {},
};

// entering_king_rule is only read here; it is changed through set_entering_king_rule, which checks
// the range.
PyGetSetDef Board_getset[] = {
    Methods::getter<"turn", turn>(),
    Methods::getter<"game_ply", game_ply>(),
    Methods::getter<"entering_king_rule", entering_king_rule>(),
    {},
};

}  // namespace

bool register_Board(PyObject* module) {
    return add_class<Position>(module, {.name = "Board",
                                       .constructor = Methods::constructor<"Board(sfen=None)", Board_new>(),
                                       .methods = Board_methods,
                                       .getset = Board_getset});
}

}  // namespace zelkor::py
