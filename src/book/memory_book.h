#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "book/book_error.h"
#include "book/book_move.h"

namespace zelkor {

// The growing book: each 64-bit key maps to its moves in insertion order,
// duplicates kept. Built for filling from millions of games: the moves of all
// keys share one arena in insertion order, chained per key, and an
// open-addressing table holds each key with the first and last link of its
// chain. An insert is a probe, an append and a link; no key owns an allocation,
// and growing the table moves no move.
class MemoryBook {
    static constexpr uint32_t NO_LINK = UINT32_MAX;

    struct Link {
        BookMove move;
        uint32_t next;
    };
    // Links are numbered by insertion; with at most MOVE_LIMIT moves no link
    // is numbered NO_LINK.
    struct Slot {
        uint64_t key;
        uint32_t head;  // NO_LINK marks a free slot: every key has a move
        uint32_t tail;
    };

public:
    // A book file counts its moves in 32 bits, and so does the arena: a book
    // refuses the move that would pass its limit (a smaller limit caps the
    // memory a book may take).
    static constexpr uint32_t MOVE_LIMIT = UINT32_MAX;

    explicit MemoryBook(uint32_t move_limit = MOVE_LIMIT) : move_limit_(move_limit) {}

    // Appends m to the key's moves, creating the entry for a new key. Fails
    // only when the book is full, and then changes nothing.
    std::optional<BookError> insert_move(uint64_t key, BookMove m);
    // Appends the moves in order, as insert_move one by one would, or none of
    // them when they would pass the limit. Each key's slot is fetched from
    // memory a few keys before it is needed.
    std::optional<BookError> insert_moves(std::span<const KeyedMove> moves);

    bool contains(uint64_t key) const { return find(key) != nullptr; }
    // A copy of the key's entry.
    std::optional<BookEntry> get(uint64_t key) const;
    // Distinct keys.
    size_t size() const { return size_; }
    size_t move_count() const { return move_count_; }

    // The moves of one key, in insertion order.
    class Moves {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = BookMove;
            using difference_type = std::ptrdiff_t;
            using pointer = const BookMove*;
            using reference = const BookMove&;
            iterator() = default;
            iterator(const MemoryBook* book, uint32_t link) : book_(book), link_(link) {}
            const BookMove& operator*() const { return book_->link(link_).move; }
            iterator& operator++() {
                link_ = book_->link(link_).next;
                return *this;
            }
            iterator operator++(int) {
                iterator old = *this;
                ++*this;
                return old;
            }
            bool operator==(const iterator& o) const { return link_ == o.link_; }

        private:
            const MemoryBook* book_ = nullptr;
            uint32_t link_ = NO_LINK;
        };
        Moves(const MemoryBook* book, uint32_t head) : book_(book), head_(head) {}
        iterator begin() const { return {book_, head_}; }
        iterator end() const { return {book_, NO_LINK}; }

    private:
        const MemoryBook* book_;
        uint32_t head_;
    };

    // Calls f(key, Moves) once per entry, in no particular order.
    template <class F>
    void for_each_entry(F&& f) const {
        for (const Slot& s : slots_)
            if (s.head != NO_LINK) f(s.key, Moves(this, s.head));
    }

    // Approximate heap bytes held.
    size_t memory_bytes() const;

private:
    // A power of two, so that a block index and an offset are a shift and a mask.
    static constexpr uint32_t BLOCK_LINKS = 4096;

    const Link& link(uint32_t i) const { return blocks_[i / BLOCK_LINKS][i % BLOCK_LINKS]; }
    Link& link(uint32_t i) { return blocks_[i / BLOCK_LINKS][i % BLOCK_LINKS]; }
    uint32_t append_link(BookMove m);
    // Files m under key; the table has room for one more key and the book
    // for one more move.
    void place(uint64_t key, BookMove m);
    // Position keys are hashes already, but keys taken from a file need not
    // be: the multiply spreads any pattern of bits over the top bits.
    size_t home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }
    const Slot* find(uint64_t key) const;
    void grow();

    std::vector<Slot> slots_;  // empty, or a power of two at most three quarters full
    unsigned shift_ = 64;      // 64 - log2(slots)
    size_t size_ = 0;
    size_t move_count_ = 0;
    std::vector<std::vector<Link>> blocks_;
    uint32_t move_limit_;
};

}  // namespace zelkor
