// USI move text both ways: what the reader accepts writes back to a text
// that reads as the same move, and every 16-bit value that has a text reads
// back from it.
#include "fuzz.h"

using namespace zelkor;
using namespace zelkor::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = as_text(data, size);
    if (auto m = move_from_usi(text)) {
        // 1e1e is the layout of MOVE_END, whose text is empty; the other
        // specials share theirs with 1b1b, 1c1c and 1d1d and read back.
        MoveText t = move_to_usi(*m);
        if (*m == MOVE_END) return 0;
        FUZZ_CHECK(t.len > 0, "'%.*s' reads as %u, which has no text", int(size), text.data(),
                   unsigned(*m));
        auto back = move_from_usi(t.view());
        FUZZ_CHECK(back && *back == *m, "'%.*s' reads as %u, written '%.*s', read back as %d", int(size),
                   text.data(), unsigned(*m), int(t.len), t.buf, back ? int(*back) : -1);
        FUZZ_CHECK(is_special(*m) || is_valid_board_move(*m), "'%.*s' reads as the undecodable %u", int(size),
                   text.data(), unsigned(*m));
        FUZZ_CHECK(!(is_drop(*m) && is_promotion(*m)), "'%.*s' reads as a promoting drop", int(size), text.data());
    }

    // The first two bytes as a move value.
    if (size >= 2) {
        Move m = Move(data[0] | (data[1] << 8));
        MoveText t = move_to_usi(m);
        bool decodable = is_special(m) || is_valid_board_move(m);
        FUZZ_CHECK((t.len > 0) == (decodable && m != MOVE_END), "value %u: text '%.*s'", unsigned(m), int(t.len),
                   t.buf);
        if (t.len > 0) {
            // The text of a drop does not carry the promotion flag.
            Move expected = is_drop(m) ? Move(m & ~MOVE_PROMOTION_FLAG) : m;
            auto back = move_from_usi(t.view());
            FUZZ_CHECK(back && *back == expected, "value %u writes '%.*s', which reads as %d", unsigned(m),
                       int(t.len), t.buf, back ? int(*back) : -1);
        }
    }
    return 0;
}
