// Board methods that write and read training data: the two 32-byte position
// encodings and the HCPE and PackedSfenValue records.
#include <string>

#include "board/position/huffman_coded_pos.h"
#include "board/position/packed_sfen.h"
#include "board_methods.h"
#include "common/text.h"
#include "record_buffers.h"
#include "records/formats/hcpe.h"
#include "types/apery_move.h"

namespace zelkor::py {

namespace {

// Turns a board into fixed-size training bytes and loads boards back from the two position
// encodings. Writers convert their arguments, encode the position under a short read borrow, build
// the record in a local buffer, and only then return bytes or fill the caller's output. Loaders
// work the other way round: they copy the caller's bytes into a local buffer first and take the
// write borrow afterwards. In both directions the board is not borrowed while a caller's buffer is
// being read or written, because that may run Python code that uses the same board.
constexpr PositionBuffer HCP_BUFFER = {
    HUFFMAN_CODED_POS,
    "out must be writable uint8[32] or HuffmanCodedPos ndarray with 'hcp' field",
    "hcp must be 32 bytes",
    "hcp must be bytes-like, uint8[32], or HuffmanCodedPos ndarray with 'hcp' field",
};

constexpr PositionBuffer PACKED_SFEN_BUFFER = {
    PACKED_SFEN,
    "out must be writable uint8[32] or PackedSfen ndarray with 'sfen' field",
    "psfen must be 32 bytes",
    "psfen must be bytes-like, uint8[32], or PackedSfen ndarray with 'sfen' field",
};

constexpr const char* HCPE_OUT = "out must be writable uint8[38] or HuffmanCodedPosAndEval ndarray with fields";
constexpr const char* PSV_OUT = "out must be writable uint8[40] or PackedSfenValue ndarray with fields";

// Copies the data, so passing a local buffer is fine. On failure it returns null with the Python
// error set.
PyObject* bytes_object(const uint8_t* data, size_t n) {
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(data), Py_ssize_t(n));
}

using Encoder = std::optional<PositionEncodeError> (*)(const Position&, PositionBytes&);

// The position is encoded under a borrow that ends before `out` is touched:
// writing into a caller's object may run Python code, which must find the
// board free.
bool encode(PyObject* self, Encoder encoder, const RecordLayout& layout, PositionBytes& bytes,
            uint16_t* game_ply = nullptr) {
    // The borrow lasts until this function returns, which is what frees the board before the
    // caller's output is written. Keep writes to Python objects out of here.
    Borrow<Position, false> board(self);
    if (!board) return false;
    if (auto e = encoder(board.get(), bytes)) {
        raise_value_error("cannot encode position as " + std::string(layout.name) + ": " + std::string(to_string(*e)));
        return false;
    }
    // Read under the same borrow as the encoding, so the ply belongs to the very position that was
    // encoded.
    if (game_ply) *game_ply = board.get().game_ply();
    return true;
}

PyObject* to_position_bytes(PyObject* self, PyObject* out, Encoder encoder, const PositionBuffer& kind) {
    PositionBytes bytes;
    // Encoding comes before any look at out, so a position that cannot be encoded leaves the
    // caller's buffer untouched.
    if (!encode(self, encoder, kind.layout, bytes)) return nullptr;
    if (out == Py_None) return bytes_object(bytes.data(), bytes.size());
    return write_position_bytes(out, bytes.data(), kind) ? none() : nullptr;
}

// Callers narrow the ply to 16 bits after this test. Without it the value would wrap, and 65536
// would be stored as 0.
bool fits_u16_ply(uint64_t ply) {
    if (ply <= 0xFFFF) return true;
    PyErr_SetString(PyExc_ValueError, "game_ply must fit in uint16 range (0..65535)");
    return false;
}

}  // namespace

bool Arg<HcpeMove>::convert(PyObject* o, const char*, HcpeMove& out) {
    // Apery values are stored as they are, with the wide form cut to its low 16 bits. Library
    // moves use another encoding and go through to_apery. An int is also stored unconverted, so it
    // must already be an Apery value.
    if (is_instance<AperyMove>(o)) out.value = value_of<AperyMove>(o);
    else if (is_instance<AperyMove32>(o)) out.value = uint16_t(value_of<AperyMove32>(o));
    else if (is_instance<Move>(o)) out.value = to_apery(value_of<Move>(o));
    else if (is_instance<Move32>(o)) out.value = to_apery(move16(value_of<Move32>(o)));
    else if (PyLong_Check(o)) {
        auto v = extract_u16_int_arg(o, "best_move");
        if (!v) return false;
        out.value = *v;
    } else if (PyUnicode_Check(o)) {
        Py_ssize_t len;
        const char* s = PyUnicode_AsUTF8AndSize(o, &len);
        if (!s) return false;
        // The view points into UTF-8 text that the str object keeps, so it needs no freeing but
        // must not outlive o.
        auto m = move_from_usi(std::string_view(s, size_t(len)));
        if (!m) return failed(raise_value_error("best_move must be valid USI move when passed as str"));
        out.value = to_apery(*m);
    } else {
        return failed(raise_type_error("best_move must be AperyMove, AperyMove32, Move, Move32, int, or USI str"));
    }
    return true;
}

bool Arg<HcpeResult>::convert(PyObject* o, const char*, HcpeResult& out) {
    if (is_instance<GameResult>(o)) {
        GameResult r = value_of<GameResult>(o);
        // Some results may have no HCPE code; those raise an error naming the result instead of
        // being mapped to a draw.
        auto code = hcpe_game_result(r);
        if (!code) return failed(raise(unsupported_hcpe_result(r)));
        out.value = *code;
        return true;
    }
    if (PyLong_Check(o)) {
        int overflow;
        long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
        // -1 is both a legal value and the error return, so only a pending exception marks a
        // failure. An int too large for long long sets overflow instead and raises nothing.
        if (v == -1 && PyErr_Occurred()) return false;
        // Accepts a byte written as signed or unsigned: 255 and -1 both become code -1. The code
        // must then be one of the three results. Ints outside -128..255 skip this block and end at
        // the TypeError below.
        if (!overflow && v >= -128 && v <= 255) {
            auto code = int8_t(uint8_t(v));
            if (code != HCPE_DRAW && code != HCPE_BLACK_WIN && code != HCPE_WHITE_WIN)
                return failed(raise(HcpeError(HcpeErrorKind::INVALID_GAME_RESULT, int(code))));
            out.value = code;
            return true;
        }
    } else if (PyUnicode_Check(o)) {
        Py_ssize_t len;
        const char* s = PyUnicode_AsUTF8AndSize(o, &len);
        if (!s) return false;
        // Upper-casing first makes the names case-insensitive, so "draw" matches DRAW. The error
        // for an unknown name shows the upper-cased text.
        std::string name = ascii_upper(std::string_view(s, size_t(len)));
        if (name == "BLACK_WIN") out.value = HCPE_BLACK_WIN;
        else if (name == "WHITE_WIN") out.value = HCPE_WHITE_WIN;
        else if (name == "DRAW") out.value = HCPE_DRAW;
        else return failed(raise(HcpeError(HcpeErrorKind::INVALID_GAME_RESULT_NAME, ErrorArg::word(name))));
        return true;
    }
    return failed(raise_type_error("game_result must be GameResult, int, or str"));
}

PyObject* board_to_hcp(PyObject* self, PyObject* out) {
    return to_position_bytes(self, out, to_huffman_coded_pos, HCP_BUFFER);
}

PyObject* board_to_packed_sfen(PyObject* self, PyObject* out) {
    return to_position_bytes(self, out, to_packed_sfen, PACKED_SFEN_BUFFER);
}

PyObject* board_set_hcp(PyObject* self, PyObject* in, uint64_t game_ply) {
    if (!fits_u16_ply(game_ply)) return nullptr;
    uint8_t bytes[32];
    // The bytes are read before the write borrow is taken, since reading the caller's object may
    // run Python code that needs the board.
    if (!read_position_bytes(in, HCP_BUFFER, bytes)) return nullptr;
    Borrow<Position, true> board(self);
    if (!board) return nullptr;
    if (auto e = set_huffman_coded_pos(board.get(), bytes, uint16_t(game_ply))) return raise_value_error(to_string(*e));
    return none();
}

PyObject* board_set_packed_sfen(PyObject* self, PyObject* in) {
    uint8_t bytes[32];
    if (!read_position_bytes(in, PACKED_SFEN_BUFFER, bytes)) return nullptr;
    Borrow<Position, true> board(self);
    if (!board) return nullptr;
    // The caller has no ply argument here, so the board is loaded at ply 1, which is also the
    // default of set_hcp.
    if (auto e = set_packed_sfen(board.get(), bytes, 1)) return raise_value_error(to_string(*e));
    return none();
}

// The move and the result are read after the score, the move first.
PyObject* board_to_hcpe(PyObject* self, PyObject* best_move, int16_t score, PyObject* game_result, PyObject* out) {
    HcpeMove move;
    HcpeResult result;
    // Without a best move the value stays 0. The move is converted before the missing result is
    // reported, so when both are wrong the caller hears about the move.
    if (best_move != Py_None && !Arg<HcpeMove>::convert(best_move, "best_move", move)) return nullptr;
    if (game_result == Py_None) return raise(HcpeError(HcpeErrorKind::MISSING_GAME_RESULT));
    if (!Arg<HcpeResult>::convert(game_result, "game_result", result)) return nullptr;
    PositionBytes hcp;
    if (!encode(self, to_huffman_coded_pos, HUFFMAN_CODED_POS, hcp)) return nullptr;
    HcpeRecord record = make_hcpe(hcp, score, move.value, result.value);
    if (out == Py_None) return bytes_object(record.data(), record.size());
    return write_record(out, record.data(), HCPE, HCPE_OUT) ? none() : nullptr;
}

PyObject* board_to_psv(PyObject* self, std::optional<AnyMove> mv, int16_t score, std::optional<AnyResult> game_result,
                       std::optional<uint64_t> game_ply, PyObject* out) {
    // Checked before encoding, so a bad ply is reported without touching the board.
    if (game_ply && !fits_u16_ply(*game_ply)) return nullptr;
    PositionBytes sfen;
    uint16_t ply;
    if (!encode(self, to_packed_sfen, PACKED_SFEN, sfen, &ply)) return nullptr;
    // An explicit ply replaces the one read from the board in the record only; the board keeps its
    // own.
    if (game_ply) ply = uint16_t(*game_ply);
    // Unlike HCPE, a missing result is allowed here and is written as INVALID, just as a missing
    // move is written as 0.
    uint8_t result = game_result ? game_result->value : uint8_t(GameResult::INVALID);
    PackedSfenValueRecord record = make_packed_sfen_value(sfen, score, mv ? mv->value : 0, ply, int8_t(result));
    if (out == Py_None) return bytes_object(record.data(), record.size());
    return write_record(out, record.data(), PACKED_SFEN_VALUE, PSV_OUT) ? none() : nullptr;
}

}  // namespace zelkor::py
