#pragma once

// The JKF reader takes the value tree that a JSON parser gives; the fuzzer's
// bytes describe such a tree compactly, so that mutations change its shape
// and values rather than break its syntax. tools/jkf_fuzz_seed.py writes the
// same encoding from a JSON file.
//
//   value  := 'n' | 't' | 'f'
//           | 'i' int64 (8 bytes, little-endian) | 'd' double (8 bytes)
//           | 's' text | 'a' count item* | 'o' count (key value)*
//   text   := length (1 byte) bytes (empty when they are no UTF-8)
//   key    := byte below 0x80: that entry of JKF_KEYS (modulo its size);
//             0x80 + length: the next length bytes
//
// Any other tag, or the end of the input, is null. Nesting stops at the
// depth the binding allows.
#include <cstring>
#include <string>

#include "common/text.h"
#include "fuzz.h"
#include "records/formats/json_value.h"

namespace zelkor::fuzz {

inline constexpr std::string_view JKF_KEYS[] = {
    "header", "initial", "moves", "preset", "data", "board", "color", "hands", "kind", "comments",
    "forks", "move", "time", "special", "from", "to", "piece", "promote", "capture", "relative",
    "same", "x", "y", "now", "total", "h", "m", "s", "FU", "KY", "KE", "GI", "KI", "KA", "HI",
};

inline constexpr int JKF_TREE_MAX_DEPTH = 3000;

// Text that is no UTF-8 reads as empty: the binding hands over str objects.
inline std::string tree_text(FuzzInput& in, size_t length) {
    std::string s;
    while (length-- && !in.empty()) s += char(in.u8());
    return is_valid_utf8(s) ? s : std::string();
}

inline JsonValue read_tree(FuzzInput& in, int depth = 0) {
    JsonValue v;
    if (depth > JKF_TREE_MAX_DEPTH) return v;
    switch (in.u8()) {
    case 't': v.value = true; break;
    case 'f': v.value = false; break;
    case 'i': {
        uint64_t bits = uint64_t(in.u32()) | (uint64_t(in.u32()) << 32);
        v.value = int64_t(bits);
        break;
    }
    case 'd': {
        uint64_t bits = uint64_t(in.u32()) | (uint64_t(in.u32()) << 32);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        v.value = d;
        break;
    }
    case 's': v.value = tree_text(in, in.u8()); break;
    case 'a': {
        JsonValue::Array items;
        for (int n = in.u8(); n > 0 && !in.empty(); --n) items.push_back(read_tree(in, depth + 1));
        v.value = std::move(items);
        break;
    }
    case 'o': {
        JsonValue::Object members;
        for (int n = in.u8(); n > 0 && !in.empty(); --n) {
            uint8_t k = in.u8();
            std::string key = k < 0x80 ? std::string(JKF_KEYS[k % std::size(JKF_KEYS)]) : tree_text(in, k - 0x80);
            members.emplace_back(std::move(key), read_tree(in, depth + 1));
        }
        v.value = std::move(members);
        break;
    }
    default: break;
    }
    return v;
}

}  // namespace zelkor::fuzz
