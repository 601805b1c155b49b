#pragma once

#include <array>
#include <cstdint>

#include "common/error.h"

namespace zelkor {

// Every book failure belongs to one of four families, and its display text
// starts with the family's words: "io error: ", "invalid book format: ",
// "unsupported feature: " or "invalid data: ".
enum class BookErrorKind : uint8_t {
    IO,                    // the operating system's text
    UNEXPECTED_EOF,
    MAGIC_MISMATCH,
    VERSION_MISMATCH,
    SCORE_DEPTH_REQUIRED,
    INVALID_KEY_SIZE,
    OFFSETS_DECREASING,
    LAST_OFFSET_MISMATCH,
    TRAILING_BYTES,
    KEYS_NOT_ASCENDING,    // a lookup could not find every entry of such a file
    TOO_MANY_MOVES,        // the book's limit, at most what a book file can count
    NOT_A_BOARD_MOVE,      // the move value in hexadecimal
    INVALID_INIT_SFEN,     // the SFEN error in its debug form
    ILLEGAL_RECORD_MOVE,   // node id, depth below the root
    BOOK_ERROR_KIND_NB,
};

inline constexpr ErrorText BOOK_ERROR_TEXTS[] = {
    {"io error: {}", "Io({})"},
    {"invalid book format: unexpected eof", "InvalidFormat(\"unexpected eof\")"},
    {"invalid book format: magic mismatch", "InvalidFormat(\"magic mismatch\")"},
    {"unsupported feature: version mismatch", "Unsupported(\"version mismatch\")"},
    {"unsupported feature: score/depth is required", "Unsupported(\"score/depth is required\")"},
    {"unsupported feature: invalid key size", "Unsupported(\"invalid key size\")"},
    {"invalid book format: offsets must be non-decreasing", "InvalidFormat(\"offsets must be non-decreasing\")"},
    {"invalid book format: last offset must match move count", "InvalidFormat(\"last offset must match move count\")"},
    {"invalid book format: trailing bytes", "InvalidFormat(\"trailing bytes\")"},
    {"invalid book format: keys must be strictly ascending", "InvalidFormat(\"keys must be strictly ascending\")"},
    {"invalid data: a book holds at most {} moves", "InvalidData(\"a book holds at most {} moves\")"},
    {"invalid data: move {} is not a board move", "InvalidData(\"move {} is not a board move\")"},
    {"invalid data: invalid init sfen: {}", "InvalidData(\"invalid init sfen: {}\")"},
    {"invalid data: traversal failed: illegal move at node {} (ply {})",
     "InvalidData(\"traversal failed: illegal move at node {} (ply {})\")"},
};
static_assert(std::size(BOOK_ERROR_TEXTS) == size_t(BookErrorKind::BOOK_ERROR_KIND_NB));

constexpr ErrorText error_text(BookErrorKind k) { return BOOK_ERROR_TEXTS[size_t(k)]; }

using BookError = Error<BookErrorKind>;

}  // namespace zelkor
