#pragma once
// Japanese text files as Windows programs write them: Shift_JIS, and code
// page 932, its superset with the NEC and IBM characters (髙, ①, …). Both
// decode from and encode to UTF-8 exactly as Python's "shift_jis" and
// "cp932" codecs do.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/default_init_vector.h"

namespace zelkor {

enum class ShiftJisVariant : bool { SHIFT_JIS, CP932 };

// Both codecs append to a std::string or to a DefaultInitVector<char>, whose
// room is not zero-filled before they write it.

// Appends the UTF-8 of `bytes` to `out`; false at the first byte sequence
// the variant does not define, with its offset in `bad_at` and `out` as
// it was.
template <class Bytes>
bool decode_shift_jis(std::string_view bytes, ShiftJisVariant variant, Bytes& out, size_t& bad_at);

// Appends the bytes of the UTF-8 `text` in the variant to `out`; false, with
// `out` as it was, when the text is no valid UTF-8 or holds a character the
// variant has no code for.
template <class Bytes>
bool encode_shift_jis(std::string_view text, ShiftJisVariant variant, Bytes& out);

extern template bool decode_shift_jis(std::string_view, ShiftJisVariant, std::string&, size_t&);
extern template bool decode_shift_jis(std::string_view, ShiftJisVariant, DefaultInitVector<char>&, size_t&);
extern template bool encode_shift_jis(std::string_view, ShiftJisVariant, std::string&);
extern template bool encode_shift_jis(std::string_view, ShiftJisVariant, DefaultInitVector<char>&);

}  // namespace zelkor
