/*
 * Turns raw bytes into UTF-8 text with LF line ends. Validity decides the encoding: UTF-8 is tried
 * first, and CP932 only when that check fails and no mark was stripped. Both successes finish with
 * the in-place line-end pass.
 */
#include "common/text_detect.h"

#include <cstring>

#include "common/shift_jis.h"
#include "common/text.h"

namespace zelkor {

template <class Bytes>
DetectedEncoding decode_detected(std::string_view bytes, Bytes& out) {
    out.clear();
    std::string_view body = strip_utf8_bom(bytes);
    if (is_valid_utf8(body)) {
        out.assign(body.begin(), body.end());
    } else {
        size_t bad_at = 0;
        // A body shorter than the input means a mark was stripped; that settles on UTF-8, so CP932
        // is not tried.
        if (body.size() != bytes.size()) return DetectedEncoding::BAD_UTF8_AFTER_MARK;
        if (!decode_shift_jis(bytes, ShiftJisVariant::CP932, out, bad_at)) return DetectedEncoding::OTHER;
        translate_line_ends(out);
        return DetectedEncoding::CP932;
    }
    translate_line_ends(out);
    return DetectedEncoding::UTF8;
}

template DetectedEncoding decode_detected(std::string_view, std::string&);
template DetectedEncoding decode_detected(std::string_view, DefaultInitVector<char>&);

// The text between line ends moves in one block per line.
size_t translate_line_ends(char* base, size_t n) {
    if (n == 0) return 0;  // an empty buffer may have no storage at all
    const void* first = std::memchr(base, '\r', n);
    if (!first) return n;
    size_t w = size_t(static_cast<const char*>(first) - base), r = w;
    while (r < n) {
        // w never passes r, so this write leaves base[r + 1] intact for the test below:
        // "a\r\nb\rc" shrinks from 6 bytes to 5.
        base[w++] = '\n';
        r += r + 1 < n && base[r + 1] == '\n' ? 2 : 1;
        const void* next = std::memchr(base + r, '\r', n - r);
        size_t end = next ? size_t(static_cast<const char*>(next) - base) : n;
        std::memmove(base + w, base + r, end - r);
        w += end - r;
        r = end;
    }
    return w;
}

}  // namespace zelkor
