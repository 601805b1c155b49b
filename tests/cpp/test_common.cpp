/*
 * Checks the small text, number and byte helpers, mostly by tables of input and expected result.
 * The cases sit at the edges: the last value that fits and the first that doesn't, malformed or
 * cut input, and empty input. Readers are also checked for what they leave behind on failure, as a
 * number parser must not write its output and a varint reader must not move. Where a writer and a
 * reader form a pair, values are sent through both, beside literal expectations that fix the
 * format itself.
 */
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "check.h"
#include "common/bytes.h"
#include "common/kanji.h"
#include "common/number.h"
#include "common/text.h"
#include "common/varint.h"

using namespace zelkor;

namespace {

// Turns either outcome into text, so one table column can hold values and errors alike.
template <class T>
std::string parsed(std::string_view text) {
    // 7 marks the output as unwritten. A failing parse that stored a partial value, such as 1 from
    // "1x", would return the other text and miss the expected error.
    T v = T(7);
    auto e = parse_int(text, v);
    if (e) return v == T(7) ? e->display() : "error wrote its output";
    return std::to_string(v);
}

// Collects what a splitter yields until it returns false. The splitter shortens the view it is
// given, and as text is a copy, the caller's view stays whole.
std::vector<std::string> pieces(std::string_view text, bool (*next)(std::string_view&, std::string_view&)) {
    std::vector<std::string> out;
    for (std::string_view piece; next(text, piece);) out.emplace_back(piece);
    return out;
}

std::vector<uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(uint8_t(b));
    return v;
}

}  // namespace

TEST(decimal_integers_fail_like_the_standard_reader) {
    const std::string EMPTY = "cannot parse integer from empty string", DIGIT = "invalid digit found in string",
                      LARGE = "number too large to fit in target type", SMALL = "number too small to fit in target type";
    // Each text is read as an unsigned 16-bit and a signed 8-bit number. A minus sign is a bad
    // digit for the unsigned type, not a number too small, and a sign with nothing after it is a
    // bad digit, not an empty string.
    struct {
        const char* text;
        std::string u16, i8;
    } cases[] = {
        {"0", "0", "0"},
        {"+7", "7", "7"},
        {"007", "7", "7"},
        {"127", "127", "127"},
        {"128", "128", LARGE},
        {"-128", DIGIT, "-128"},
        {"-129", DIGIT, SMALL},
        {"65535", "65535", LARGE},
        {"65536", LARGE, LARGE},
        {"99999x", LARGE, LARGE},  // the overflow comes before the bad digit
        {"1x", DIGIT, DIGIT},
        {"", EMPTY, EMPTY},
        {"+", DIGIT, DIGIT},
        {"-", DIGIT, DIGIT},
        {"--1", DIGIT, DIGIT},
        {" 1", DIGIT, DIGIT},
        {"１", DIGIT, DIGIT},
    };
    for (const auto& c : cases) {
        CHECK_EQ(parsed<uint16_t>(c.text), c.u16);
        CHECK_EQ(parsed<int8_t>(c.text), c.i8);
    }
    // The lowest value has no positive counterpart in 32 bits, so a parser that read 2147483648
    // first and negated it later would fail here.
    CHECK_EQ(parsed<int32_t>("-2147483648"), std::string("-2147483648"));
    CHECK_EQ(parsed<uint64_t>("18446744073709551615"), std::string("18446744073709551615"));
    CHECK_EQ(parsed<uint64_t>("18446744073709551616"), LARGE);
}

TEST(utf8_checks) {
    // In the last row the literal is split before "b", because b is a hex digit and would
    // otherwise be taken into the \x81 escape.
    struct {
        std::string text;
        bool valid;
        size_t chars;
    } cases[] = {
        {"", true, 0},
        {"abc", true, 3},
        {"\u00e9\u3000\U0001F600", true, 3},
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true, 2},  // U+FFFF, U+10FFFF
        {"\xC0\x80", false, 1},                     // overlong
        {"\xE0\x80\x80", false, 1},                 // overlong
        {"\xED\xA0\x80", false, 1},                 // a surrogate
        {"\xF4\x90\x80\x80", false, 1},             // past U+10FFFF
        {"\xF5\x80\x80\x80", false, 1},
        {"\xE3\x81", false, 1},                     // cut short
        {"\x80", false, 0},                         // a lone continuation
        {"a\xE3\x81" "b", false, 2},
    };
    for (const auto& c : cases) {
        CHECK_EQ(is_valid_utf8(c.text), c.valid);
        // The length is compared for valid text only, so the counts beside the malformed rows are
        // not tested.
        if (c.valid) CHECK_EQ(utf8_length(c.text), c.chars);
    }
}

TEST(text_is_trimmed_split_into_fields_and_into_lines) {
    CHECK_EQ(trim_unicode_space("\u3000\t a b\u00a0\n"), std::string_view("a b"));
    CHECK_EQ(trim_unicode_space_start("  a "), std::string_view("a "));
    CHECK_EQ(trim_unicode_space_end("  a\u2028"), std::string_view("  a"));
    CHECK_EQ(trim_unicode_space(" \u3000 "), std::string_view(""));
    // Kana, kanji and Japanese punctuation next to the ideographic space,
    // which shares their first bytes.
    CHECK_EQ(trim_unicode_space("\u3000あ。漢\u3000"), std::string_view("あ。漢"));
    CHECK_EQ(trim_unicode_space("。\u3000\u2003"), std::string_view("。"));
    // The shortcuts on a lead E3 agree with a decoding, malformed and cut
    // sequences included: what follows the lead in every form that may or
    // may not read as U+3000.
    const char* const tails[] = {"", "\x80", "\x81", "\xC0", "\x80\x80", "\x80\xC0", "\xC0\x80", "\x80\x82", "\x81\x80"};
    for (const char* tail : tails) {
        std::string mark = std::string("\xE3") + tail;
        char32_t c;
        utf8_decode(mark, 0, c);
        // The mark counts as a space only if it decodes to one and the character uses up the whole
        // mark. E3 80 80 is U+3000 and must be trimmed, while E3 80 82 is the full stop 。 and must
        // stay.
        bool space = is_unicode_space(c) && size_t(utf8_decode(mark, 0, c)) == mark.size();
        CHECK_EQ(trim_unicode_space_start(mark + "a") == "a", space);
        // From the end a character is found back to its lead, which takes
        // continuation bytes only.
        bool continuations = std::all_of(mark.begin() + 1, mark.end(), [](char b) { return (b & 0xC0) == 0x80; });
        if (continuations) CHECK_EQ(trim_unicode_space_end("a" + mark) == "a", space);
    }

    using Lines = std::vector<std::string>;
    // Runs of spaces separate fields and never produce an empty one, at either end or in between.
    CHECK(pieces("\u3000a\tb\u00e9  c ", next_field) == (Lines{"a", "b\u00e9", "c"}));
    CHECK(pieces(" \u3000\n", next_field).empty());

    // A line ends at \n, \r or \r\n, and the pair counts once: "\r\r\n\n" is \r, \r\n, \n and so
    // three empty lines. An ending at the very end of the text does not start another line.
    struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\rc\n\nd", {"a", "b", "c", "", "d"}},
        {"\r\r\n\n", {"", "", ""}},
        {"a\n\r", {"a", ""}},
        {"\u3000x\r", {"\u3000x"}},
    };
    for (const auto& c : cases) CHECK(pieces(c.text, next_line) == c.lines);

    // The first place of a part, exactly where the standard find puts it.
    const std::pair<std::string_view, std::string_view> finds[] = {
        {"", ""}, {"a", ""}, {"", "a"}, {"ab", "abc"}, {"abc", "abc"}, {"xxabab", "abab"}, {"aab", "ab"},
        {"消費消費時間", "消費時間"}, {"消費時", "消費時間"}, {"abca", "a"}, {"abc", "c"}, {"abc", "d"},
    };
    // Positions are in bytes: 消費時間 is found at 6 in 消費消費時間, after two characters of three bytes.
    // That row and "aab" also need the search to resume inside a partial match. An empty part is
    // found at 0, even in an empty text.
    for (const auto& [text, part] : finds) CHECK_EQ(find_text(text, part), text.find(part));

    CHECK_EQ(strip_utf8_bom("\xEF\xBB\xBFx"), std::string_view("x"));
    // The mark is removed only at the start. Elsewhere the same bytes are ordinary text.
    CHECK_EQ(strip_utf8_bom("x\xEF\xBB\xBF"), std::string_view("x\xEF\xBB\xBF"));
    CHECK_EQ(ascii_upper("black_wiN \u00e9"), std::string("BLACK_WIN \u00e9"));
}

TEST(byte_reader_never_reads_past_its_buffer) {
    // Values are read low byte first: 01 02 gives 0x0201 and FE FF gives -2, which leaves the
    // single byte 80 for the failing reads.
    const std::vector<uint8_t> data = bytes({0x01, 0x02, 0xFE, 0xFF, 0x80});
    ByteReader in(data);
    CHECK(in.read<uint16_t>() == uint16_t(0x0201));
    CHECK(in.read<int16_t>() == int16_t(-2));
    CHECK(!in.read<uint16_t>());
    CHECK(!in.take(2));
    // The two refused requests consumed nothing, so the last byte can still be read with a type
    // that fits.
    CHECK_EQ(in.remaining(), size_t(1));
    CHECK(in.read<int8_t>() == int8_t(-128));
    CHECK(in.at_end() && !in.read<uint8_t>() && !in.skip(1));
    // Taking zero bytes from an empty reader succeeds even on a null pointer, so the result must
    // be told apart from a failure by the optional, not by the pointer.
    CHECK(ByteReader(nullptr, 0).take(0).has_value());

    ByteWriter out;
    out.put(uint32_t(0x04030201));
    out.put(int16_t(-2));
    out.put_bytes(data);
    // Values follow each other without padding: four bytes, two bytes, then the five of data.
    CHECK(out.bytes() == bytes({1, 2, 3, 4, 0xFE, 0xFF, 0x01, 0x02, 0xFE, 0xFF, 0x80}));
    uint8_t word[8];
    store_le(word, uint64_t(0x0807060504030201));
    CHECK_EQ(load_le<uint64_t>(word), uint64_t(0x0807060504030201));
    CHECK_EQ(word[0], 1);
    CHECK_EQ(load_le<int32_t>(word + 4), int32_t(0x08070605));
}

TEST(varints_detect_truncation_and_overflow) {
    // Seven bits per byte, lowest group first: E5 8E 26 is 101 + 14 * 128 + 38 * 16384 = 624485.
    // The fifth byte starts at bit 28, so 0F just fills 32 bits and 1F needs one more.
    struct {
        std::vector<uint8_t> in;
        std::optional<uint32_t> value;
    } cases[] = {
        {bytes({0x00}), 0},
        {bytes({0x7F}), 127},
        {bytes({0x80, 0x01}), 128},
        {bytes({0xE5, 0x8E, 0x26}), 624485},
        {bytes({0x80, 0x80, 0x80, 0x80, 0x00}), 0},  // padded, still in five bytes
        {bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), 0xFFFFFFFF},
        {bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x1F}), std::nullopt},  // a 33rd bit
        {bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), std::nullopt},  // a sixth byte
        {bytes({0x80}), std::nullopt},  // the bytes end inside it
        {bytes({}), std::nullopt},
    };
    for (const auto& c : cases) {
        ByteReader in(c.in);
        auto v = read_varint<uint32_t>(in);
        CHECK(v == c.value);
        // A failed read puts the position back to where it began, even after it has passed several
        // bytes.
        CHECK_EQ(in.position(), v ? c.in.size() : size_t(0));
    }
    const std::vector<uint8_t> three = bytes({0x80, 0x80, 0x01});
    ByteReader two(three);
    // The second argument limits the bytes a number may take. These three are a complete varint,
    // but one byte longer than allowed.
    CHECK(!read_varint<uint32_t>(two, 2));

    ByteWriter out;
    const uint64_t values[] = {0, 1, 127, 128, 16383, 16384, 0xFFFFFFFF, std::numeric_limits<uint64_t>::max()};
    for (uint64_t v : values) write_varint(out, v);
    // The size grows at each multiple of seven bits: 127 takes one byte and 128 two, 16383 two and
    // 16384 three, and 64 bits take ten.
    CHECK_EQ(out.size(), size_t(1 + 1 + 1 + 2 + 2 + 3 + 5 + 10));
    ByteReader in(out.bytes());
    for (uint64_t v : values) CHECK(read_varint<uint64_t>(in) == v);
    CHECK(in.at_end());
    ByteReader narrow(out.bytes());
    // The first four values, up to 128, fit in eight bits. 16383 does not, and since a failed read
    // does not move, the remaining turns meet the same number and fail again.
    for (int i = 0; i < 7; ++i) CHECK(read_varint<uint8_t>(narrow).has_value() == (i < 4));
}

TEST(zigzag_interleaves_signs) {
    // Non-negative n becomes 2n and negative n becomes -2n - 1, so -300 gives 599. The extremes
    // show that neither direction loses the top bit.
    struct {
        int32_t value;
        uint32_t code;
    } cases[] = {
        {0, 0}, {-1, 1}, {1, 2}, {-2, 3}, {2, 4}, {-300, 599},
        {std::numeric_limits<int32_t>::max(), 0xFFFFFFFE}, {std::numeric_limits<int32_t>::min(), 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        CHECK_EQ(zigzag_encode(c.value), c.code);
        CHECK_EQ(zigzag_decode(c.code), c.value);
    }
    // The code has the width of its argument, so a 16-bit value must not come back extended to 32
    // bits.
    CHECK_EQ(zigzag_encode(int16_t(-32768)), uint16_t(0xFFFF));
    CHECK_EQ(zigzag_decode(uint64_t(0xFFFFFFFFFFFFFFFF)), std::numeric_limits<int64_t>::min());
}

TEST(kanji_numbers_are_written_and_read_back) {
    struct {
        unsigned n;
        const char* text;
    } written[] = {
        {0, "〇"}, {1, "一"}, {9, "九"}, {10, "十"}, {11, "十一"}, {18, "十八"}, {20, "二十"}, {21, "二十一"}, {99, "九十九"},
    };
    for (const auto& c : written) CHECK_EQ(kanji_number(c.n).view(), std::string_view(c.text));
    for (unsigned n = 0; n < 100; ++n) CHECK(kanji_number_value(kanji_number(n).view()) == n);

    // Reading accepts more spellings than writing produces, such as 一十 for 10 or the positional
    // 一〇. A number too large comes back as 255, while text that is no kanji number gives no value.
    struct {
        const char* text;
        std::optional<unsigned> value;
    } read[] = {
        {"一十", 10}, {"十十", 20}, {"零", 0}, {"一〇", 10}, {"三百", std::nullopt}, {"九九九", 255},
        {"九十九十九十", 255}, {"", std::nullopt}, {"十x", std::nullopt}, {"歩", std::nullopt}, {"1", std::nullopt},
    };
    for (const auto& c : read) CHECK(kanji_number_value(c.text) == c.value);

    CHECK_EQ(kanji_numeral_value(U'十'), 10);
    // An ASCII digit is not a kanji numeral, and below it is not a full-width digit either. Both
    // report -1, as 0 is a real value.
    CHECK_EQ(kanji_numeral_value(U'1'), -1);
    for (int d = 0; d <= 9; ++d) {
        char32_t c;
        utf8_decode(FULLWIDTH_DIGITS[d], 0, c);
        CHECK_EQ(fullwidth_digit_value(c), d);
    }
    CHECK_EQ(fullwidth_digit_value(U'5'), -1);
}

TEST(piece_kanji_read_back_in_every_form) {
    for (unsigned pt = PAWN; pt <= DRAGON; ++pt)
        for (const auto& table : {PIECE_KANJI, PIECE_NAME_KANJI}) {
            // The 成 added after the name must not be counted: the reader reports only the bytes of
            // the piece, so that a caller can go on to read the promotion mark.
            auto k = read_piece_kanji(std::string(table[pt]) + "成");
            CHECK(k && k->type == pt && k->bytes == table[pt].size());
        }
    // Lengths are in bytes, so 成桂 takes 6 and と金 only the 3 of its first character. 成 alone or
    // before a piece that has no such form, as in 成歩, is not a piece.
    struct {
        const char* text;
        PieceType type;
        int bytes;
    } cases[] = {
        {"王", KING, 3}, {"竜", DRAGON, 3}, {"杏", PRO_LANCE, 3}, {"成桂(28)", PRO_KNIGHT, 6}, {"と金", PRO_PAWN, 3},
        {"成", NO_PIECE_TYPE, 0}, {"成歩", NO_PIECE_TYPE, 0}, {"FU", NO_PIECE_TYPE, 0}, {"", NO_PIECE_TYPE, 0},
    };
    for (const auto& c : cases) {
        auto k = read_piece_kanji(c.text);
        // No result is right only where the row expects NO_PIECE_TYPE. Otherwise both type and
        // length must match.
        CHECK(k ? k->type == c.type && k->bytes == c.bytes : c.type == NO_PIECE_TYPE);
    }
}
