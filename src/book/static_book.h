#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "book/book_error.h"
#include "book/book_move.h"
#include "book/memory_book.h"
#include "common/default_init_vector.h"

namespace zelkor {

// The sorted, immutable book and its file image. In memory, as in the file:
// the keys strictly ascending, N + 1 offsets (the moves of entry i are
// moves[offsets[i] .. offsets[i + 1])) and one flat array of moves.
//
// File, little-endian:
//
//   offset  size         field
//   0       8            magic "ZELKORBK"
//   8       2            version, 1
//   10      2            flags: bit 0 moves carry a score, bit 1 a depth;
//                        both required, other bits ignored
//   12      1            key size: 8, or 16 whose first 8 bytes are the key
//   13      1            reserved, written 0
//   14      4            entry count N
//   18      4            move count M
//   22      N * key size keys, strictly ascending
//           (N + 1) * 4  offsets: 0, then running totals; the last is M
//           M * 6        moves (BookMove)
//
// and nothing after. Written with key size 8: 26 + 12 N + 6 M bytes.
//
// Lookups binary-search the key array. Book keys are position hashes, spread
// evenly over 64 bits, so a small table of where each run of top bits starts
// narrows the search to a handful of neighbouring keys first; keys of any
// other spread still search correctly, in more steps.
class StaticBook {
public:
    static constexpr size_t NOT_FOUND = SIZE_MAX;

    // The empty book.
    StaticBook() : offsets_(1, 0) { index_keys(); }

    // The memory book's entries by ascending key; each entry's moves in
    // insertion order, or best first (better_book_move, stable).
    enum class MoveOrder : uint8_t { INSERTION, BEST_FIRST };
    static StaticBook from_memory_book(const MemoryBook& book, MoveOrder order = MoveOrder::INSERTION);
    // The same book from the moves a memory book would have been given, in
    // that order; sorted in place (by key, stably) on the way. Fewer than
    // 2^32 moves.
    static StaticBook from_keyed_moves(DefaultInitVector<KeyedMove>& moves, MoveOrder order = MoveOrder::INSERTION);

    // Reads a file image; `out` is untouched on failure.
    static std::optional<BookError> from_bytes(std::span<const uint8_t> bytes, StaticBook& out);
    static std::optional<BookError> from_file(const std::string& path, StaticBook& out);

    size_t byte_size() const { return HEADER_SIZE + 12 * keys_.size() + 4 + 6 * moves_.size(); }
    // Writes the byte_size() bytes of the file image.
    void write_bytes(uint8_t* out) const;
    std::vector<uint8_t> to_bytes() const;
    // Creates or truncates the file and writes the image.
    std::optional<BookError> write_file(const std::string& path) const;

    size_t size() const { return keys_.size(); }
    size_t move_count() const { return moves_.size(); }
    uint64_t key_at(size_t i) const { return keys_[i]; }
    std::span<const BookMove> moves_at(size_t i) const {
        return {moves_.data() + offsets_[i], moves_.data() + offsets_[i + 1]};
    }

    // The index of the key's entry, or NOT_FOUND.
    size_t find(uint64_t key) const {
        auto [lo, n] = bucket_of(key);
        if (n == 0) return NOT_FOUND;
        const uint64_t* k = keys_.data();
        // Branch-free halving: lo ends at the last key not above `key`.
        while (n > 1) {
            size_t half = n / 2;
            lo = k[lo + half] <= key ? lo + half : lo;
            n -= half;
        }
        return k[lo] == key ? lo : NOT_FOUND;
    }
    bool contains(uint64_t key) const { return find(key) != NOT_FOUND; }
    // A copy of the key's entry.
    std::optional<BookEntry> get(uint64_t key) const;

    // Heap bytes held: the keys, offsets and moves, and the search table.
    size_t memory_bytes() const;

private:
    static constexpr size_t HEADER_SIZE = 22;

    // The first index and the number of keys of the key's bucket.
    std::pair<size_t, size_t> bucket_of(uint64_t key) const {
        uint64_t bucket = key >> bucket_shift_ >> 1;
        size_t lo = bucket_start_[bucket];
        return {lo, bucket_start_[bucket + 1] - lo};
    }

    void index_keys();
    std::array<std::span<const uint8_t>, 4> image_parts(std::array<uint8_t, HEADER_SIZE>& header) const;

    DefaultInitVector<uint64_t> keys_;
    DefaultInitVector<uint32_t> offsets_;
    DefaultInitVector<BookMove> moves_;
    // Entry b of the table is the first index whose key has top bits >= b;
    // one more entry closes the last run. The bucket of a key is its top bits,
    // shifted out in two steps so that a table of one bucket shifts by 64.
    DefaultInitVector<uint32_t> bucket_start_;
    unsigned bucket_shift_ = 63;
};

}  // namespace zelkor
