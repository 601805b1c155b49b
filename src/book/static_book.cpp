#include "book/static_book.h"

#include <algorithm>
#include <bit>

namespace zelkor {

StaticBook StaticBook::from_memory_book(const MemoryBook& book, MoveOrder order) {
    struct Head {
        uint64_t key;
        MemoryBook::Moves moves;
    };
    std::vector<Head> heads;
    heads.reserve(book.size());
    book.for_each_entry([&](uint64_t key, MemoryBook::Moves moves) { heads.push_back({key, moves}); });
    std::sort(heads.begin(), heads.end(), [](const Head& a, const Head& b) { return a.key < b.key; });

    // A memory book holds at most MemoryBook::MOVE_LIMIT moves, so every
    // count and offset fits its 32 bits.
    StaticBook s;
    s.keys_.resize(heads.size());
    s.offsets_.resize(heads.size() + 1);
    s.offsets_[0] = 0;
    s.moves_.resize(book.move_count());
    BookMove* out = s.moves_.data();
    for (size_t i = 0; i < heads.size(); ++i) {
        s.keys_[i] = heads[i].key;
        BookMove* first = out;
        for (const BookMove& m : heads[i].moves) *out++ = m;
        if (order == MoveOrder::BEST_FIRST) std::stable_sort(first, out, better_book_move);
        s.offsets_[i + 1] = uint32_t(out - s.moves_.data());
    }
    s.index_keys();
    return s;
}

std::optional<BookEntry> StaticBook::get(uint64_t key) const {
    size_t i = find(key);
    if (i == NOT_FOUND) return std::nullopt;
    std::span<const BookMove> moves = moves_at(i);
    return BookEntry{key, {moves.begin(), moves.end()}};
}

void StaticBook::index_keys() {
    // Eight to sixteen keys per bucket: two cache lines of keys to halve over.
    unsigned bits = keys_.size() >= 16 ? unsigned(std::bit_width(keys_.size())) - 4 : 0;
    bucket_shift_ = 63 - bits;
    size_t buckets = size_t(1) << bits;
    bucket_start_.resize(buckets + 1);
    size_t i = 0;
    for (size_t b = 0; b < buckets; ++b) {
        while (i < keys_.size() && (keys_[i] >> bucket_shift_ >> 1) < b) ++i;
        bucket_start_[b] = uint32_t(i);
    }
    bucket_start_[buckets] = uint32_t(keys_.size());
}

size_t StaticBook::memory_bytes() const {
    return keys_.capacity() * sizeof(uint64_t) + offsets_.capacity() * sizeof(uint32_t) +
           moves_.capacity() * sizeof(BookMove) + bucket_start_.capacity() * sizeof(uint32_t);
}

}  // namespace zelkor
