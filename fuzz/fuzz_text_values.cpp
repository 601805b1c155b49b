// The text readers of squares, piece types and CSA piece names: whatever they
// accept is exactly the text the matching writer produces, and every value
// the writers name reads back.
#include "fuzz.h"
#include "records/formats/csa_move.h"

using namespace zelkor;
using namespace zelkor::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = as_text(data, size);

    // The marker 200 shows whether the reader wrote to its output: a rejected text must leave it
    // there, and an accepted one must replace it with a value up to SQ_NONE.
    Square sq = Square(200);
    if (auto e = parse_square(text, sq)) {
        // The messages are checked in order: length first, then each character.
        bool length_ok = size == 2 && (unsigned char)text[0] < 0x80;
        // Two bytes can still be a single character: C3 A9 has size 2, but its first byte is not
        // below 0x80, so the error must be BAD_LENGTH.
        FUZZ_CHECK(length_ok == (e->kind != SquareParseErrorKind::BAD_LENGTH), "'%.*s': %s", int(size), text.data(),
                   e->display().c_str());
        FUZZ_CHECK(sq == Square(200), "'%.*s' is rejected but wrote a square", int(size), text.data());
        // The search includes SQ_NONE, whose text must be readable too.
        for (unsigned s = 0; s <= SQ_NONE; ++s)
            FUZZ_CHECK(square_usi(s).view() != text, "'%.*s' is the text of square %u but is rejected", int(size),
                       text.data(), s);
    } else {
        FUZZ_CHECK(sq <= SQ_NONE && square_usi(sq).view() == text, "'%.*s' reads as square %u", int(size),
                   text.data(), unsigned(sq));
    }

    if (auto pt = parse_piece_type(text))
        FUZZ_CHECK(piece_type_usi(*pt) == text && *pt >= PAWN && *pt <= DRAGON, "'%.*s' reads as piece type %u",
                   int(size), text.data(), unsigned(*pt));
    if (auto pt = csa_piece_type(text))
        FUZZ_CHECK(detail::CSA_PIECE_NAMES[*pt] == text, "'%.*s' reads as CSA piece %u", int(size), text.data(),
                   unsigned(*pt));

    // Taking the first byte as a value reaches the writers directly, so out-of-range values are
    // tested as well as those some text reads as.
    if (size >= 1) {
        uint8_t v = data[0];
        Square back = Square(200);
        bool rejected = bool(parse_square(square_usi(v).view(), back));
        // Above SQ_NONE the writer still gives a text, but one that must be rejected; up to
        // SQ_NONE the same value must come back.
        FUZZ_CHECK(v > SQ_NONE ? rejected : !rejected && back == v, "square %u does not survive its text", unsigned(v));
        auto pt = parse_piece_type(piece_type_usi(v));
        bool named = v >= PAWN && v <= DRAGON;
        FUZZ_CHECK(named ? pt && *pt == v : !pt, "piece type %u does not survive its text", unsigned(v));
        std::string_view piece = piece_usi(v);
        // This holds for all byte values, including those that encode no piece.
        FUZZ_CHECK(!piece.empty() && piece.size() <= 2, "piece %u has the text '%.*s'", unsigned(v), int(piece.size()),
                   piece.data());
    }
    return 0;
}
