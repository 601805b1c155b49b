// Board methods that write and read training data: the two 32-byte position
// encodings and the HCPE and PackedSfenValue records.
#include <string>

#include "board/position/huffman_coded_pos.h"
#include "board/position/packed_sfen.h"
#include "common/text.h"
#include "board_object.h"
#include "objects.h"
#include "record_buffers.h"
#include "records/formats/hcpe.h"
#include "types/apery_move.h"

namespace zelkor::py {

namespace {

constexpr PositionBuffer HCP_BUFFER = {
    "hcp",
    "HuffmanCodedPos",
    "out must be writable uint8[32] or HuffmanCodedPos ndarray with 'hcp' field",
    "hcp must be 32 bytes",
    "hcp must be bytes-like, uint8[32], or HuffmanCodedPos ndarray with 'hcp' field",
};

constexpr PositionBuffer PACKED_SFEN_BUFFER = {
    "sfen",
    "PackedSfen",
    "out must be writable uint8[32] or PackedSfen ndarray with 'sfen' field",
    "psfen must be 32 bytes",
    "psfen must be bytes-like, uint8[32], or PackedSfen ndarray with 'sfen' field",
};

constexpr RecordBuffer HCPE_RECORD = {
    38, "HuffmanCodedPosAndEval", "hcp", "dummy",
    "out must be writable uint8[38] or HuffmanCodedPosAndEval ndarray with fields",
};

constexpr RecordBuffer PACKED_SFEN_VALUE_RECORD = {
    40, "PackedSfenValue", "sfen", "padding",
    "out must be writable uint8[40] or PackedSfenValue ndarray with fields",
};

PyObject* bytes_object(const uint8_t* data, size_t n) {
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(data), Py_ssize_t(n));
}

PyObject* encode_error(const char* format, PositionEncodeError e) {
    return value_error("cannot encode position as " + std::string(format) + ": " + std::string(to_string(e)));
}

using Encoder = std::optional<PositionEncodeError> (*)(const Position&, PositionBytes&);

// The position is encoded before `out` is touched: writing into a caller's
// object may run Python code, which must find the board free.
bool encode(PyObject* self, Encoder encoder, const char* format, PositionBytes& bytes) {
    Read a(self);
    if (!a) return false;
    if (auto e = encoder(a.pos(), bytes)) {
        encode_error(format, *e);
        return false;
    }
    return true;
}

template <Encoder E, const char* Format, const PositionBuffer& Kind>
PyObject* Board_to_position_bytes(PyObject* self, const Signature& sig, PyObject* const* args, Py_ssize_t nargs,
                                  PyObject* kwnames) {
    PyObject* out = Py_None;
    if (!parse(sig, args, nargs, kwnames, any_arg(out))) return nullptr;
    PositionBytes bytes;
    if (!encode(self, E, Format, bytes)) return nullptr;
    if (out == Py_None) return bytes_object(bytes.data(), bytes.size());
    return write_position_bytes(out, bytes.data(), Kind) ? none() : nullptr;
}

constexpr char HCP_NAME[] = "HuffmanCodedPos";
constexpr char PACKED_SFEN_NAME[] = "PackedSfen";

bool fits_u16_ply(uint64_t ply) {
    if (ply <= 0xFFFF) return true;
    PyErr_SetString(PyExc_ValueError, "game_ply must fit in uint16 range (0..65535)");
    return false;
}

// HCPE's best move: Apery values as they are, library moves converted.
std::optional<uint16_t> hcpe_best_move(PyObject* o) {
    if (o == Py_None) return uint16_t(0);
    if (PyObject_TypeCheck(o, state.AperyMove)) return unbox<uint16_t>(o);
    if (PyObject_TypeCheck(o, state.AperyMove32)) return uint16_t(unbox<uint32_t>(o));
    if (PyObject_TypeCheck(o, state.Move)) return uint16_t(to_apery(unbox<uint16_t>(o)));
    if (PyObject_TypeCheck(o, state.Move32)) return uint16_t(to_apery(uint16_t(unbox<uint32_t>(o))));
    if (PyLong_Check(o)) return extract_u16_int_arg(o, "best_move");
    if (PyUnicode_Check(o)) {
        Py_ssize_t len;
        const char* s = PyUnicode_AsUTF8AndSize(o, &len);
        if (!s) return std::nullopt;
        if (auto m = move_from_usi(std::string_view(s, size_t(len)))) return uint16_t(to_apery(*m));
        value_error("best_move must be valid USI move when passed as str");
        return std::nullopt;
    }
    type_error("best_move must be AperyMove, AperyMove32, Move, Move32, int, or USI str");
    return std::nullopt;
}

std::optional<int8_t> hcpe_error(const HcpeError& e) {
    value_error(to_string(e));
    return std::nullopt;
}

// HCPE's three-valued result from a GameResult, a small int or a name.
std::optional<int8_t> hcpe_result(PyObject* o) {
    if (!o || o == Py_None) return hcpe_error(HcpeError(HcpeErrorKind::MISSING_GAME_RESULT));
    if (PyObject_TypeCheck(o, state.GameResult)) {
        auto r = GameResult(unbox<uint8_t>(o));
        if (auto code = hcpe_game_result(r)) return code;
        return hcpe_error(unsupported_hcpe_result(r));
    }
    if (PyLong_Check(o)) {
        int overflow;
        long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
        if (v == -1 && PyErr_Occurred()) return std::nullopt;
        if (!overflow && v >= -128 && v <= 255) {
            auto code = int8_t(uint8_t(v));
            if (code == HCPE_DRAW || code == HCPE_BLACK_WIN || code == HCPE_WHITE_WIN) return code;
            return hcpe_error(HcpeError(HcpeErrorKind::INVALID_GAME_RESULT, code));
        }
    } else if (PyUnicode_Check(o)) {
        Py_ssize_t len;
        const char* s = PyUnicode_AsUTF8AndSize(o, &len);
        if (!s) return std::nullopt;
        std::string name = ascii_upper(std::string_view(s, size_t(len)));
        if (name == "BLACK_WIN") return HCPE_BLACK_WIN;
        if (name == "WHITE_WIN") return HCPE_WHITE_WIN;
        if (name == "DRAW") return HCPE_DRAW;
        return hcpe_error(HcpeError(HcpeErrorKind::INVALID_GAME_RESULT_NAME, name));
    }
    type_error("game_result must be GameResult, int, or str");
    return std::nullopt;
}

}  // namespace

PyObject* Board_to_hcp(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.to_hcp", {"out"}, 0};
    return Board_to_position_bytes<to_huffman_coded_pos, HCP_NAME, HCP_BUFFER>(self, sig, args, nargs, kwnames);
}

PyObject* Board_to_packed_sfen(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.to_packed_sfen", {"out"}, 0};
    return Board_to_position_bytes<to_packed_sfen, PACKED_SFEN_NAME, PACKED_SFEN_BUFFER>(self, sig, args, nargs,
                                                                                           kwnames);
}

PyObject* Board_set_hcp(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.set_hcp", {"hcp", "game_ply"}, 1};
    PyObject* in = nullptr;
    uint64_t game_ply = 1;
    if (!parse(sig, args, nargs, kwnames, any_arg(in), int_arg(game_ply))) return nullptr;
    if (!fits_u16_ply(game_ply)) return nullptr;
    uint8_t bytes[POSITION_BYTES];
    if (!read_position_bytes(in, HCP_BUFFER, bytes)) return nullptr;
    Write a(self);
    if (!a) return nullptr;
    if (auto e = set_huffman_coded_pos(a.pos(), bytes, uint16_t(game_ply))) return value_error(to_string(*e));
    return none();
}

PyObject* Board_set_packed_sfen(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.set_packed_sfen", {"psfen"}, 1};
    PyObject* in = nullptr;
    if (!parse(sig, args, nargs, kwnames, any_arg(in))) return nullptr;
    uint8_t bytes[POSITION_BYTES];
    if (!read_position_bytes(in, PACKED_SFEN_BUFFER, bytes)) return nullptr;
    Write a(self);
    if (!a) return nullptr;
    if (auto e = set_packed_sfen(a.pos(), bytes, 1)) return value_error(to_string(*e));
    return none();
}

PyObject* Board_to_hcpe(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.to_hcpe", {"best_move", "score", "game_result", "out"}, 0};
    PyObject* best_move = Py_None;
    int16_t score = 0;
    PyObject* game_result = nullptr;
    PyObject* out = Py_None;
    if (!parse(sig, args, nargs, kwnames, any_arg(best_move), int_arg(score), any_arg(game_result), any_arg(out)))
        return nullptr;
    auto move = hcpe_best_move(best_move);
    if (!move) return nullptr;
    auto result = hcpe_result(game_result);
    if (!result) return nullptr;
    PositionBytes hcp;
    if (!encode(self, to_huffman_coded_pos, HCP_NAME, hcp)) return nullptr;
    HcpeRecord record = make_hcpe(hcp, score, *move, *result);
    if (out == Py_None) return bytes_object(record.data(), record.size());
    bool ok = write_record(out, record.data(), HCPE_RECORD,
                           {{"eval", score}, {"bestMove16", *move}, {"gameResult", *result}});
    return ok ? none() : nullptr;
}

PyObject* Board_to_psv(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"Board.to_psv", {"mv", "score", "game_result", "game_ply", "out"}, 0};
    PyObject* mv = Py_None;
    int16_t score = 0;
    PyObject* game_result = Py_None;
    std::optional<uint64_t> game_ply;
    PyObject* out = Py_None;
    if (!parse(sig, args, nargs, kwnames, any_arg(mv), int_arg(score), any_arg(game_result),
               optional_int_arg(game_ply), any_arg(out)))
        return nullptr;
    std::optional<uint16_t> move = mv == Py_None ? std::optional<uint16_t>(0) : parse_move_arg(mv);
    if (!move) return nullptr;
    std::optional<uint8_t> result =
        game_result == Py_None ? std::optional<uint8_t>(uint8_t(GameResult::INVALID)) : parse_result_arg(game_result);
    if (!result) return nullptr;
    if (game_ply && !fits_u16_ply(*game_ply)) return nullptr;
    PositionBytes sfen;
    uint16_t ply;
    {
        Read a(self);
        if (!a) return nullptr;
        if (auto e = to_packed_sfen(a.pos(), sfen)) return encode_error(PACKED_SFEN_NAME, *e);
        ply = game_ply ? uint16_t(*game_ply) : a.pos().game_ply();
    }
    PackedSfenValueRecord record = make_packed_sfen_value(sfen, score, *move, ply, int8_t(*result));
    if (out == Py_None) return bytes_object(record.data(), record.size());
    bool ok = write_record(out, record.data(), PACKED_SFEN_VALUE_RECORD,
                           {{"score", score}, {"move", *move}, {"game_ply", ply}, {"game_result", *result}});
    return ok ? none() : nullptr;
}

}  // namespace zelkor::py
