/*
 * Files moves under 64-bit keys with a linearly probed hash table whose slots point to chains of
 * numbered links. An insert makes room in the table first, then finds the key's slot or a free one
 * and joins the new link to the chain's tail. Lookups follow the same probe path, and growth
 * reseats slots without touching the chains.
 */
#include "book/memory_book.h"

#include <bit>

namespace zelkor {

std::optional<BookError> MemoryBook::insert_move(uint64_t key, BookMove m) {
    if (move_count_ >= move_limit_) return BookError(BookErrorKind::TOO_MANY_MOVES, move_limit_);
    // Sixteen slots take 12 keys: the next insert tests 13 * 4 > 48 and doubles the table, even if
    // its key is already present.
    if ((size_ + 1) * 4 > slots_.size() * 3) grow();
    place(key, m);
    return std::nullopt;
}

std::optional<BookError> MemoryBook::insert_moves(std::span<const KeyedMove> moves) {
    // The count never exceeds the limit, so this subtraction cannot wrap.
    if (moves.size() > move_limit_ - move_count_) return BookError(BookErrorKind::TOO_MANY_MOVES, move_limit_);
    constexpr size_t AHEAD = 8;
    for (size_t i = 0; i < moves.size(); ++i) {
        if ((size_ + 1) * 4 > slots_.size() * 3) grow();
        // Prefetch after any growth, since growing changes both the slot array and the home
        // positions.
        if (i + AHEAD < moves.size()) __builtin_prefetch(&slots_[home(moves[i + AHEAD].key)]);
        place(moves[i].key, moves[i].move);
    }
    return std::nullopt;
}

void MemoryBook::place(uint64_t key, BookMove m) {
    size_t mask = slots_.size() - 1;
    size_t i = home(key);
    while (slots_[i].head != NO_LINK && slots_[i].key != key) i = (i + 1) & mask;
    Slot& s = slots_[i];
    uint32_t added = append_link(m);
    if (s.head == NO_LINK) {
        s = {key, added, added};
        ++size_;
    } else {
        link(s.tail).next = added;
        s.tail = added;
    }
}

uint32_t MemoryBook::append_link(BookMove m) {
    uint32_t i = uint32_t(move_count_);
    if (i % BLOCK_LINKS == 0) blocks_.emplace_back().reserve(BLOCK_LINKS);
    blocks_.back().push_back({m, NO_LINK});
    ++move_count_;
    return i;
}

const MemoryBook::Slot* MemoryBook::find(uint64_t key) const {
    // An empty table still has shift 64, which home() must not use.
    if (slots_.empty()) return nullptr;
    size_t mask = slots_.size() - 1;
    // The free slots kept by the load limit guarantee that a search for an absent key ends.
    for (size_t i = home(key);; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.head == NO_LINK) return nullptr;
        if (s.key == key) return &s;
    }
}

std::optional<BookEntry> MemoryBook::get(uint64_t key) const {
    const Slot* s = find(key);
    if (!s) return std::nullopt;
    BookEntry e{key, {}};
    for (const BookMove& m : Moves(this, s->head)) e.moves.push_back(m);
    return e;
}

void MemoryBook::grow() {
    std::vector<Slot> old = std::move(slots_);
    size_t capacity = old.empty() ? 16 : old.size() * 2;
    slots_.assign(capacity, Slot{0, NO_LINK, NO_LINK});
    shift_ = 64 - unsigned(std::countr_zero(capacity));
    size_t mask = capacity - 1;
    for (const Slot& s : old) {
        if (s.head == NO_LINK) continue;
        // The old keys are distinct, so the first free slot will do without comparing keys.
        size_t i = home(s.key);
        while (slots_[i].head != NO_LINK) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

size_t MemoryBook::memory_bytes() const {
    return slots_.capacity() * sizeof(Slot) + blocks_.size() * BLOCK_LINKS * sizeof(Link) +
           blocks_.capacity() * sizeof(blocks_[0]);
}

}  // namespace zelkor
