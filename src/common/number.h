#pragma once
// Decimal integers as the record formats write them: an optional sign, then
// ASCII digits only, read left to right so that the first bad digit or the
// first overflow decides the error.
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "common/error.h"

namespace zelkor {

enum class IntParseErrorKind : uint8_t { EMPTY, INVALID_DIGIT, POS_OVERFLOW, NEG_OVERFLOW };

inline constexpr ErrorText INT_PARSE_ERROR_TEXTS[] = {
    {"cannot parse integer from empty string", "ParseIntError { kind: Empty }"},
    {"invalid digit found in string", "ParseIntError { kind: InvalidDigit }"},
    {"number too large to fit in target type", "ParseIntError { kind: PosOverflow }"},
    {"number too small to fit in target type", "ParseIntError { kind: NegOverflow }"},
};
constexpr ErrorText error_text(IntParseErrorKind k) { return INT_PARSE_ERROR_TEXTS[size_t(k)]; }
using IntParseError = Error<IntParseErrorKind>;

// The kind alone, for callers that need no message and no allocation.
template <std::integral T>
constexpr std::optional<IntParseErrorKind> parse_int_kind(std::string_view s, T& out) {
    if (s.empty()) return IntParseErrorKind::EMPTY;
    bool negative = false;
    if (s[0] == '+' || (std::is_signed_v<T> && s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
        if (s.empty()) return IntParseErrorKind::INVALID_DIGIT;
    }
    // Accumulated towards the sign, so that the most negative value fits.
    T v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return IntParseErrorKind::INVALID_DIGIT;
        T d = T(c - '0');
        if (negative) {
            if (v < (std::numeric_limits<T>::min() + d) / 10) return IntParseErrorKind::NEG_OVERFLOW;
            v = T(v * 10 - d);
        } else {
            if (v > (std::numeric_limits<T>::max() - d) / 10) return IntParseErrorKind::POS_OVERFLOW;
            v = T(v * 10 + d);
        }
    }
    out = v;
    return std::nullopt;
}

// Reads the whole of `s` as a decimal T ("+" allowed, "-" only for signed
// types); on failure `out` is untouched.
template <std::integral T>
std::optional<IntParseError> parse_int(std::string_view s, T& out) {
    if (auto k = parse_int_kind(s, out)) return IntParseError(*k);
    return std::nullopt;
}

}  // namespace zelkor
