#include "book/static_book.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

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

namespace {

// Sorts by key, keeping equal keys in their order. Position keys are spread
// evenly, so one pass deals the moves out by the top bits of their keys into
// runs of a few hundred, in order, and each run is then sorted where it lies
// in cache; keys of any other spread are still sorted, in more steps.
void sort_by_key(DefaultInitVector<KeyedMove>& moves) {
    const auto by_key = [](const KeyedMove& a, const KeyedMove& b) { return a.key < b.key; };
    if (moves.size() < 4096) {
        std::stable_sort(moves.begin(), moves.end(), by_key);
        return;
    }
    const unsigned bits = std::min(16u, unsigned(std::bit_width(moves.size())) - 8);
    const unsigned shift = 64 - bits;
    std::vector<size_t> next((size_t(1) << bits) + 1, 0);
    for (const KeyedMove& m : moves) ++next[(m.key >> shift) + 1];
    for (size_t b = 1; b < next.size(); ++b) next[b] += next[b - 1];
    DefaultInitVector<KeyedMove> dealt(moves.size());
    for (const KeyedMove& m : moves) dealt[next[m.key >> shift]++] = m;
    // next[b] now ends run b, where run b + 1 starts.
    size_t start = 0;
    for (size_t b = 0; b + 1 < next.size(); ++b) {
        std::stable_sort(dealt.begin() + ptrdiff_t(start), dealt.begin() + ptrdiff_t(next[b]), by_key);
        start = next[b];
    }
    moves.swap(dealt);
}

}  // namespace

StaticBook StaticBook::from_keyed_moves(DefaultInitVector<KeyedMove>& moves, MoveOrder order) {
    sort_by_key(moves);
    size_t entries = 0;
    for (size_t i = 0; i < moves.size(); ++i) entries += i == 0 || moves[i].key != moves[i - 1].key;
    StaticBook s;
    s.keys_.resize(entries);
    s.offsets_.resize(entries + 1);
    s.offsets_[0] = 0;
    s.moves_.resize(moves.size());
    size_t entry = 0;
    for (size_t i = 0; i < moves.size();) {
        size_t end = i;
        for (; end < moves.size() && moves[end].key == moves[i].key; ++end) s.moves_[end] = moves[end].move;
        if (order == MoveOrder::BEST_FIRST && end - i > 1)
            std::stable_sort(s.moves_.data() + i, s.moves_.data() + end, better_book_move);
        s.keys_[entry] = moves[i].key;
        s.offsets_[++entry] = uint32_t(end);
        i = end;
    }
    s.index_keys();
    return s;
}

std::optional<BookEntry> StaticBook::get(uint64_t key) const {
    // The bucket's offsets are fetched while its keys are searched, so that
    // a hit waits for memory twice (keys, then moves) rather than three times.
    auto [lo, n] = bucket_of(key);
    __builtin_prefetch(&offsets_[lo]);
    __builtin_prefetch(&offsets_[lo + n]);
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
