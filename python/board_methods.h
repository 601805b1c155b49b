#pragma once
// Board methods that write and read training data, defined in
// board_training.cpp and listed in Board's method table. Each takes self as
// the object: the bytes a caller passes in are read, and the caller's output
// written, while the board is free, since either may run Python code.
#include "binding.h"

namespace zelkor::py {

// HCPE's best move: Apery values as they are, library moves converted, an
// int by the unsigned 16-bit rule or USI text.
struct HcpeMove {
    uint16_t value = 0;
};
template <>
struct Arg<HcpeMove> {
    static bool convert(PyObject* o, const char* name, HcpeMove& out);
};

// HCPE's three-valued result from a GameResult, a small int or a name.
struct HcpeResult {
    int8_t value = 0;
};
template <>
struct Arg<HcpeResult> {
    static bool convert(PyObject* o, const char* name, HcpeResult& out);
};

PyObject* board_to_hcp(PyObject* self, PyObject* out);
PyObject* board_set_hcp(PyObject* self, PyObject* hcp, uint64_t game_ply);
PyObject* board_to_packed_sfen(PyObject* self, PyObject* out);
PyObject* board_set_packed_sfen(PyObject* self, PyObject* psfen);
PyObject* board_to_hcpe(PyObject* self, PyObject* best_move, int16_t score, PyObject* game_result, PyObject* out);
PyObject* board_to_psv(PyObject* self, std::optional<AnyMove> mv, int16_t score, std::optional<AnyResult> game_result,
                       std::optional<uint64_t> game_ply, PyObject* out);

}  // namespace zelkor::py
