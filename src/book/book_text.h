#pragma once

// The text forms of the book values, as their Python classes print them.
#include <cstdint>
#include <string>

#include "book/book_key.h"
#include "book/book_move.h"

namespace zelkor {

// Lowercase hexadecimal with a 0x prefix and no padding: "0x0", "0xff".
std::string hex_text(uint64_t v);

// "0xff"; the low half alone, the part books compare.
inline std::string book_key_text(BookKey k) { return hex_text(k.low); }
// "BookKey(low=0xff, high=0x0)"
std::string book_key_repr(BookKey k);
// The move's USI text.
inline std::string book_move_text(const BookMove& m) { return std::string(move_to_usi(m.mv).view()); }
// "BookMove(move=7g7f, score=-20, depth=8)"
std::string book_move_repr(const BookMove& m);
// "BookEntry(key=0xff, moves=2)"
std::string book_entry_repr(uint64_t key, size_t move_count);
// "MemoryBook(len=3)"
std::string memory_book_repr(size_t entry_count);
// "StaticBook(len=3)"
std::string static_book_repr(size_t entry_count);

}  // namespace zelkor
