#pragma once
// Record files of unknown encoding, read the way encoding="auto" reads them:
// a UTF-8 byte-order mark means UTF-8 (the mark dropped), else valid UTF-8,
// else CP932, else EUC-JP; line ends then become LF as universal-newline
// reading makes them.
#include <string>
#include <string_view>

#include "common/default_init_vector.h"

namespace zelkor {

enum class DetectedEncoding : uint8_t {
    UTF8,
    CP932,
    // A mark followed by bytes that are no UTF-8: the caller's UTF-8 codec
    // names the bad bytes.
    BAD_UTF8_AFTER_MARK,
    // Neither UTF-8 nor CP932: EUC-JP, or no encoding at all, for the
    // caller's EUC-JP codec to decode or to refuse.
    OTHER,
};

// Writes the UTF-8 text of `bytes`, line ends translated, to `out` (a
// std::string or a DefaultInitVector<char>) for UTF8 and CP932; `out` is
// left empty otherwise.
template <class Bytes>
DetectedEncoding decode_detected(std::string_view bytes, Bytes& out);

extern template DetectedEncoding decode_detected(std::string_view, std::string&);
extern template DetectedEncoding decode_detected(std::string_view, DefaultInitVector<char>&);

// CR LF and lone CR become LF, in place; the text's new size.
size_t translate_line_ends(char* text, size_t size);

// The same over a std::string or a DefaultInitVector<char>, resized to fit.
template <class Bytes>
void translate_line_ends(Bytes& text) {
    text.resize(translate_line_ends(text.data(), text.size()));
}

}  // namespace zelkor
