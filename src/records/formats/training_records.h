#pragma once
// The fixed-size training records, described once: each layout is a table of
// fields (the numpy field name, the offset, the type) that the encoders write
// through and the Python module builds its numpy dtypes and field writes from.
// Multi-byte fields are little-endian:
//
//   HuffmanCodedPos (32)        hcp[32]
//   PackedSfen (32)             sfen[32]
//   HuffmanCodedPosAndEval (38) hcp[32]  eval i16  bestMove16 u16 (AperyMove)  gameResult i8  dummy u8
//   PackedSfenValue (40)        sfen[32] score i16 move u16 (Move)  game_ply u16  game_result i8  padding u8
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "board/position/bit_stream.h"

namespace zelkor {

// PAD is a byte written 0, which readers ignore.
enum class FieldType : uint8_t { POSITION, I8, U8, I16, U16, PAD };

constexpr size_t field_size(FieldType t) {
    switch (t) {
    case FieldType::POSITION: return 32;
    case FieldType::I8:
    case FieldType::U8:
    case FieldType::PAD: return 1;
    case FieldType::I16:
    case FieldType::U16: return 2;
    }
    return 0;
}

struct RecordField {
    std::string_view name;
    uint8_t offset;
    FieldType type;
};

struct RecordLayout {
    std::string_view name;  // the numpy dtype's name in zelkor.numpy
    size_t size;
    std::span<const RecordField> fields;
    // The position field leads every record.
    const RecordField& position() const { return fields.front(); }
};

namespace detail {
inline constexpr RecordField HCP_FIELDS[] = {{"hcp", 0, FieldType::POSITION}};
inline constexpr RecordField PACKED_SFEN_FIELDS[] = {{"sfen", 0, FieldType::POSITION}};
inline constexpr RecordField HCPE_FIELDS[] = {
    {"hcp", 0, FieldType::POSITION}, {"eval", 32, FieldType::I16},  {"bestMove16", 34, FieldType::U16},
    {"gameResult", 36, FieldType::I8}, {"dummy", 37, FieldType::PAD},
};
inline constexpr RecordField PACKED_SFEN_VALUE_FIELDS[] = {
    {"sfen", 0, FieldType::POSITION},    {"score", 32, FieldType::I16},     {"move", 34, FieldType::U16},
    {"game_ply", 36, FieldType::U16},    {"game_result", 38, FieldType::I8}, {"padding", 39, FieldType::PAD},
};

// Fields follow each other without gaps and fill the record exactly.
constexpr bool is_packed(std::span<const RecordField> fields, size_t size) {
    size_t at = 0;
    for (const RecordField& f : fields) {
        if (f.offset != at) return false;
        at += field_size(f.type);
    }
    return at == size;
}
}  // namespace detail

inline constexpr RecordLayout HUFFMAN_CODED_POS{"HuffmanCodedPos", 32, detail::HCP_FIELDS};
inline constexpr RecordLayout PACKED_SFEN{"PackedSfen", 32, detail::PACKED_SFEN_FIELDS};
inline constexpr RecordLayout HCPE{"HuffmanCodedPosAndEval", 38, detail::HCPE_FIELDS};
inline constexpr RecordLayout PACKED_SFEN_VALUE{"PackedSfenValue", 40, detail::PACKED_SFEN_VALUE_FIELDS};

// In the order of zelkor.numpy's attributes.
inline constexpr std::array<const RecordLayout*, 4> RECORD_LAYOUTS = {&PACKED_SFEN, &PACKED_SFEN_VALUE,
                                                                      &HUFFMAN_CODED_POS, &HCPE};

static_assert(detail::is_packed(detail::HCP_FIELDS, 32));
static_assert(detail::is_packed(detail::PACKED_SFEN_FIELDS, 32));
static_assert(detail::is_packed(detail::HCPE_FIELDS, 38));
static_assert(detail::is_packed(detail::PACKED_SFEN_VALUE_FIELDS, 40));

// Field indices, in table order.
enum HcpeField : uint8_t { HCPE_HCP, HCPE_EVAL, HCPE_BEST_MOVE, HCPE_GAME_RESULT, HCPE_DUMMY };
enum PackedSfenValueField : uint8_t { PSV_SFEN, PSV_SCORE, PSV_MOVE, PSV_GAME_PLY, PSV_GAME_RESULT, PSV_PADDING };

using HcpeRecord = std::array<uint8_t, 38>;
using PackedSfenValueRecord = std::array<uint8_t, 40>;

// Writes a number field; the value is taken modulo the field's width.
inline void put_field(uint8_t* record, const RecordField& f, int64_t value) {
    auto v = uint64_t(value);
    for (size_t i = 0; i < field_size(f.type); ++i) record[f.offset + i] = uint8_t(v >> (8 * i));
}

inline void put_position(uint8_t* record, const RecordField& f, const PositionBytes& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) record[f.offset + i] = bytes[i];
}

inline HcpeRecord make_hcpe(const PositionBytes& hcp, int16_t eval, uint16_t best_move16, int8_t game_result) {
    HcpeRecord r{};
    const auto& f = HCPE.fields;
    put_position(r.data(), f[HCPE_HCP], hcp);
    put_field(r.data(), f[HCPE_EVAL], eval);
    put_field(r.data(), f[HCPE_BEST_MOVE], best_move16);
    put_field(r.data(), f[HCPE_GAME_RESULT], game_result);
    return r;
}

inline PackedSfenValueRecord make_packed_sfen_value(const PositionBytes& sfen, int16_t score, uint16_t move,
                                                    uint16_t game_ply, int8_t game_result) {
    PackedSfenValueRecord r{};
    const auto& f = PACKED_SFEN_VALUE.fields;
    put_position(r.data(), f[PSV_SFEN], sfen);
    put_field(r.data(), f[PSV_SCORE], score);
    put_field(r.data(), f[PSV_MOVE], move);
    put_field(r.data(), f[PSV_GAME_PLY], game_ply);
    put_field(r.data(), f[PSV_GAME_RESULT], game_result);
    return r;
}

}  // namespace zelkor
