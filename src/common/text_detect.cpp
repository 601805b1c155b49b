#include "common/text_detect.h"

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

void translate_line_ends(std::string& s) {
    size_t at = s.find('\r');
    if (at == std::string::npos) return;
    size_t w = at;
    for (size_t r = at; r < s.size(); ++r) {
        if (s[r] != '\r') {
            s[w++] = s[r];
        } else {
            s[w++] = '\n';
            if (r + 1 < s.size() && s[r + 1] == '\n') ++r;
        }
    }
    s.resize(w);
}

}  // namespace zelkor
