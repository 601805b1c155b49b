#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

#include "board/state_info.h"

namespace zelkor {

// The StateInfo records of a position, one per ply since the last load, the
// root first, with a pointer to the current one. Slots above the top hold
// whatever was there (stale records, or nothing yet) until a push reuses
// them: apply writes every field a ply reads, so a slot is never cleared
// first and a push within the room is a pointer step. The room grows
// geometrically from a few records, so a fresh position stays small and a
// long game reallocates only a handful of times. A copy owns its own records
// (up to its top) and points into them; a moved-from stack holds one fresh
// root.
class StateStack {
public:
    StateStack() { reset(); }
    StateStack(const StateStack& o) {
        size_t top = o.depth();
        allocate(std::max(INITIAL_ROOM, top + 1));
        std::copy(o.slots_.get(), o.st_ + 1, slots_.get());
        st_ = slots_.get() + top;
    }
    StateStack(StateStack&& o) noexcept : st_(o.st_), end_(o.end_), slots_(std::move(o.slots_)) { o.reset(); }
    StateStack& operator=(const StateStack& o) {
        if (this != &o) *this = StateStack(o);
        return *this;
    }
    StateStack& operator=(StateStack&& o) noexcept {
        if (this == &o) return *this;
        slots_ = std::move(o.slots_);
        st_ = o.st_;
        end_ = o.end_;
        o.reset();
        return *this;
    }

    StateInfo* top() const { return st_; }
    // Plies since the root.
    size_t depth() const { return size_t(st_ - slots_.get()); }

    // The record of the next ply, made current; its contents are stale.
    StateInfo* push() {
        if (st_ + 1 == end_) [[unlikely]] grow();
        return ++st_;
    }
    void pop() { --st_; }

    // The current record becomes the root, as it is; the ones above it are
    // stale. The slots stay, so the next game's pushes reuse them instead of
    // growing the room again.
    void drop_below_top() {
        if (depth()) *slots_ = *st_;
        st_ = slots_.get();
    }

    // One fresh root record, keeping the slots already made.
    void reset() {
        if (!slots_) allocate(INITIAL_ROOM);  // new or moved from
        *slots_ = StateInfo{};
        st_ = slots_.get();
    }
    // Room for this many plies past the root.
    void reserve(size_t plies) {
        if (plies + 1 > size_t(end_ - slots_.get())) move_to_room(plies + 1);
    }

private:
    static constexpr size_t INITIAL_ROOM = 4;

    // Raw storage: StateInfo is an aggregate of plain fields, so the records
    // live in it as soon as it is allocated, without being cleared.
    struct Release {
        void operator()(StateInfo* p) const { ::operator delete(p); }
    };

    void allocate(size_t room) {
        slots_.reset(static_cast<StateInfo*>(::operator new(room * sizeof(StateInfo))));
        end_ = slots_.get() + room;
    }
    // Reallocates to `room` slots, keeping the records up to the top.
    void move_to_room(size_t room) {
        size_t top = depth();
        std::unique_ptr<StateInfo, Release> old = std::move(slots_);
        allocate(room);
        std::copy(old.get(), old.get() + top + 1, slots_.get());
        st_ = slots_.get() + top;
    }
    [[gnu::noinline]] void grow() { move_to_room(2 * size_t(end_ - slots_.get())); }

    // The current record; its index is the depth.
    StateInfo* st_ = nullptr;
    StateInfo* end_ = nullptr;  // one past the last slot
    std::unique_ptr<StateInfo, Release> slots_;
};

}  // namespace zelkor
