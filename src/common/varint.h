#pragma once
// Variable-length integers (LEB128): seven bits a byte, the lowest group
// first, the high bit set on every byte but the last. Signed values go
// through zigzag first, so that small magnitudes of either sign stay short.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "common/bytes.h"

namespace zelkor {

// Enough bytes for every value of T: 5 for 32 bits, 10 for 64.
template <std::unsigned_integral T>
inline constexpr size_t VARINT_MAX_BYTES = (sizeof(T) * 8 + 6) / 7;

// Fails, consuming nothing, when the bytes end inside the integer, when it
// runs on past max_bytes, or when its value does not fit in T.
template <std::unsigned_integral T>
constexpr std::optional<T> read_varint(ByteReader& in, size_t max_bytes = VARINT_MAX_BYTES<T>) {
    constexpr unsigned BITS = sizeof(T) * 8;
    ByteReader probe = in;
    T value = 0;
    for (size_t i = 0; i < max_bytes; ++i) {
        auto byte = probe.read<uint8_t>();
        if (!byte) return std::nullopt;
        unsigned group = *byte & 0x7F, shift = unsigned(7 * i);
        if (group && (shift >= BITS || (shift + 7 > BITS && group >> (BITS - shift)))) return std::nullopt;
        if (shift < BITS) value = T(value | T(group) << shift);
        if (!(*byte & 0x80)) {
            in = probe;
            return value;
        }
    }
    return std::nullopt;
}

template <std::unsigned_integral T>
void write_varint(ByteWriter& out, T value) {
    while (value >= 0x80) {
        out.put(uint8_t(value | 0x80));
        value >>= 7;
    }
    out.put(uint8_t(value));
}

// 0, -1, 1, -2, 2, ... map to 0, 1, 2, 3, 4, ...
template <std::signed_integral T>
constexpr std::make_unsigned_t<T> zigzag_encode(T v) {
    using U = std::make_unsigned_t<T>;
    return U(U(v) << 1) ^ U(v >> (sizeof(T) * 8 - 1));
}

template <std::unsigned_integral U>
constexpr std::make_signed_t<U> zigzag_decode(U u) {
    return std::make_signed_t<U>(U(u >> 1) ^ U(0 - (u & 1)));
}

}  // namespace zelkor
