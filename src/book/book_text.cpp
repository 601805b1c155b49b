/*
 * Renders book values as display strings, with keys passed through one hexadecimal formatter.
 */
#include "book/book_text.h"

#include <charconv>

namespace zelkor {

std::string hex_text(uint64_t v) {
    // Two prefix characters and sixteen digits hold the largest 64-bit value, so to_chars has
    // room; it writes no terminator, hence the explicit end.
    char buf[2 + 16] = {'0', 'x'};
    auto end = std::to_chars(buf + 2, buf + sizeof buf, v, 16).ptr;
    return std::string(buf, end);
}

std::string book_key_repr(BookKey k) { return "BookKey(low=" + hex_text(k.low) + ", high=" + hex_text(k.high) + ")"; }

std::string book_move_repr(const BookMove& m) {
    return "BookMove(move=" + book_move_text(m) + ", score=" + std::to_string(m.score) +
           ", depth=" + std::to_string(m.depth) + ")";
}

std::string book_entry_repr(uint64_t key, size_t move_count) {
    return "BookEntry(key=" + hex_text(key) + ", moves=" + std::to_string(move_count) + ")";
}

std::string memory_book_repr(size_t entry_count) { return "MemoryBook(len=" + std::to_string(entry_count) + ")"; }

std::string static_book_repr(size_t entry_count) { return "StaticBook(len=" + std::to_string(entry_count) + ")"; }

}  // namespace zelkor
