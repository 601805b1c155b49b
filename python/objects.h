#pragma once
// Constructors of result objects and the registration entries of every class.

#include <string>

#include "binding.h"

namespace zelkor {
class Position;
struct PositionState;
struct ValidationIssue;
enum Piece : uint8_t;
enum Color : uint8_t;
struct Hand;
}  // namespace zelkor

namespace zelkor::py {

PyObject* new_color(uint8_t c);
PyObject* new_piece_type(uint8_t pt);
PyObject* new_piece(uint8_t p);
PyObject* new_square(uint8_t s);
PyObject* new_hand(uint32_t h);
PyObject* new_bitboard(uint64_t low, uint64_t high);
PyObject* new_move(uint16_t m);
PyObject* new_move32(uint32_t m);
PyObject* new_move_type(uint8_t t);
PyObject* new_apery_move(uint16_t a);
PyObject* new_apery_move32(uint32_t a);
PyObject* new_game_result(uint8_t r);
PyObject* new_repetition_state(uint8_t r);
PyObject* new_svg(const std::string& document);
PyObject* new_validation_issue(const ValidationIssue& issue);
// validate() / is_valid() / validate_all() of a board, hands and side to move.
enum class ValidateMode { FIRST, IS_VALID, ALL };
PyObject* validate_result(const Piece* board, const Hand* hands, Color side_to_move, ValidateMode mode);
PyObject* new_position_state(const PositionState& s);
PyObject* new_board(Position&& pos);

// The position of a Board argument for a read that calls back into no Python
// code: checks the owning thread and that no modification is running.
// nullptr with the error set.
const Position* read_board(PyObject* board);
// The AperyMove32 of a 16-bit move in the board's position.
PyObject* apery_move32_of(PyObject* board, uint16_t move);
// A result argument: GameResult, a valid code, or a member name.
std::optional<uint8_t> parse_result_arg(PyObject* o);

// The four record dtypes, built afresh: a dict name -> dtype, or nullptr
// with the error set (numpy missing or failing).
PyObject* build_dtypes();

bool register_color(PyObject* module);
bool register_piece_type(PyObject* module);
bool register_piece(PyObject* module);
bool register_square(PyObject* module);
bool register_bitboard(PyObject* module);
bool register_hand(PyObject* module);
bool register_move_type(PyObject* module);
bool register_move(PyObject* module);
bool register_apery_move(PyObject* module);
bool register_move32(PyObject* module);
bool register_apery_move32(PyObject* module);
bool register_game_result(PyObject* module);

bool register_repetition_state(PyObject* module);
bool register_svg(PyObject* module);
bool register_validation_issue(PyObject* module);
bool register_validation_report(PyObject* module);
bool register_position_state(PyObject* module);
bool register_board(PyObject* module);

bool register_label_constants(PyObject* module);
bool register_parse_usi_position(PyObject* module);
bool register_normalize_usi_position(PyObject* module);
bool register_to_move(PyObject* module);
bool register_label_functions(PyObject* module);
bool register_dtype(PyObject* module);

}  // namespace zelkor::py
