#pragma once
// JSON text as the record writers emit it: compact, strings with the
// standard escapes and every other character as its UTF-8 bytes.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelkor {

// The string in double quotes: quote and backslash escaped, \b \t \n \f \r
// for those controls, \u00xx (lower-case hex) for the other characters
// below U+0020.
inline void append_json_string(std::string& out, std::string_view s) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = s[i];
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

inline void append_json_number(std::string& out, uint64_t n) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out.append(buf, end);
}

// "key": for a member of an object, after a "," unless it is the first.
inline void append_json_key(std::string& out, std::string_view key, bool& first) {
    if (!first) out += ',';
    first = false;
    append_json_string(out, key);
    out += ':';
}

}  // namespace zelkor
