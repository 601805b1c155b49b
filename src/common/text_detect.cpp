#include "common/text_detect.h"

#include <cstring>

#include "common/shift_jis.h"
#include "common/text.h"

namespace zelkor {

DetectedEncoding decode_detected(std::string_view bytes, std::string& out) {
    out.clear();
    std::string_view body = strip_utf8_bom(bytes);
    if (is_valid_utf8(body)) {
        out.assign(body);
    } else {
        size_t bad_at = 0;
        if (body.size() != bytes.size()) return DetectedEncoding::BAD_UTF8_AFTER_MARK;
        if (!decode_shift_jis(bytes, ShiftJisVariant::CP932, out, bad_at)) return DetectedEncoding::OTHER;
        translate_line_ends(out);
        return DetectedEncoding::CP932;
    }
    translate_line_ends(out);
    return DetectedEncoding::UTF8;
}

// The text between line ends moves in one block per line.
void translate_line_ends(std::string& s) {
    char* base = s.data();
    const size_t n = s.size();
    const void* first = std::memchr(base, '\r', n);
    if (!first) return;
    size_t w = size_t(static_cast<const char*>(first) - base), r = w;
    while (r < n) {
        base[w++] = '\n';
        r += r + 1 < n && base[r + 1] == '\n' ? 2 : 1;
        const void* next = std::memchr(base + r, '\r', n - r);
        size_t end = next ? size_t(static_cast<const char*>(next) - base) : n;
        std::memmove(base + w, base + r, end - r);
        w += end - r;
        r = end;
    }
    s.resize(w);
}

}  // namespace zelkor
