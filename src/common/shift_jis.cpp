#include "common/shift_jis.h"

#include "common/cp932_table.h"
#include "common/text.h"

namespace zelkor {

namespace {

constexpr int lead_row(unsigned char b) {
    if (b >= 0x81 && b <= 0x9F) return b - 0x81;
    if (b >= 0xE0 && b <= 0xFC) return b - 0xE0 + 31;
    return -1;
}

// The few codes whose Shift_JIS reading differs from code page 932: JIS
// X 0208's wave dash, double vertical line, minus, cent, pound and not sign.
constexpr char32_t shift_jis_reading(unsigned index, char32_t cp932) {
    switch (index) {
    case 0x20: return U'\u301C';
    case 0x21: return U'\u2016';
    case 0x3C: return U'\u2212';
    case 0x51: return U'\u00A2';
    case 0x52: return U'\u00A3';
    default: return index == 0x8A ? U'\u00AC' : cp932;
    }
}

}  // namespace

bool decode_shift_jis(std::string_view bytes, ShiftJisVariant variant, std::string& out, size_t& bad_at) {
    size_t start = out.size();
    out.reserve(start + bytes.size() + bytes.size() / 2);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    bool cp932 = variant == ShiftJisVariant::CP932;
    for (size_t i = 0; i < n;) {
        unsigned char b = p[i];
        if (b < 0x80) {
            // Runs of ASCII are copied as they stand.
            size_t j = i + 1;
            while (j < n && p[j] < 0x80) ++j;
            out.append(bytes.data() + i, j - i);
            i = j;
            continue;
        }
        if (b >= 0xA1 && b <= 0xDF) {  // half-width katakana
            append_utf8(out, char32_t(0xFF61 + (b - 0xA1)));
            ++i;
            continue;
        }
        int row = lead_row(b);
        if (row < 0) {
            // Code page 932 gives the remaining single bytes private code points.
            if (cp932 && (b == 0x80 || b == 0xA0 || b >= 0xFD)) {
                append_utf8(out, b == 0x80 ? char32_t(0x80) : b == 0xA0 ? char32_t(0xF8F0) : char32_t(0xF8F1 + (b - 0xFD)));
                ++i;
                continue;
            }
            out.resize(start);
            bad_at = i;
            return false;
        }
        unsigned char t = i + 1 < n ? p[i + 1] : 0;
        unsigned index = unsigned(row) * 189 + (t - 0x40);
        char32_t c = t >= 0x40 && t <= 0xFC ? detail::CP932_DOUBLE_BYTE[index] : 0;
        if (c != 0 && !cp932) {
            if ((detail::CP932_ONLY[index / 64] >> (index % 64)) & 1) c = 0;
            else if (row == 0) c = shift_jis_reading(index, c);
        }
        if (c == 0) {
            out.resize(start);
            bad_at = i;
            return false;
        }
        append_utf8(out, c);
        i += 2;
    }
    return true;
}

}  // namespace zelkor
