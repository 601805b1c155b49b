#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "board/state_info.h"

namespace zelkor {

// The StateInfo records of a position, one per ply since the last load, the
// root first, with a pointer to the current one. Slots above the top keep
// stale records until a push reuses them. The room grows geometrically from
// a few records, so a fresh position stays small and a long game reallocates
// only a handful of times. A copy owns its own records (up to its top) and
// points into them; a moved-from stack holds one fresh root.
class StateStack {
public:
    StateStack() {
        states_.reserve(INITIAL_ROOM);
        states_.resize(1);
        st_ = states_.data();
    }
    StateStack(const StateStack& o) {
        size_t top = o.depth();
        states_.reserve(std::max(INITIAL_ROOM, top + 1));
        states_.assign(o.states_.begin(), o.states_.begin() + ptrdiff_t(top + 1));
        st_ = states_.data() + top;
    }
    StateStack(StateStack&& o) noexcept : st_(o.st_), states_(std::move(o.states_)) { o.reset(); }
    StateStack& operator=(const StateStack& o) {
        if (this != &o) *this = StateStack(o);
        return *this;
    }
    StateStack& operator=(StateStack&& o) noexcept {
        if (this == &o) return *this;
        states_ = std::move(o.states_);
        st_ = o.st_;
        o.reset();
        return *this;
    }

    StateInfo* top() const { return st_; }
    // Plies since the root.
    size_t depth() const { return size_t(st_ - states_.data()); }

    // The record of the next ply, made current; its contents are stale.
    StateInfo* push() {
        if (st_ + 1 == std::to_address(states_.end())) grow();
        return ++st_;
    }
    void pop() { --st_; }

    // The current record becomes the root, as it is; the ones above it are
    // stale. The slots stay, so the next game's pushes reuse them instead of
    // growing the vector one record at a time again.
    void drop_below_top() {
        if (depth()) states_[0] = *st_;
        st_ = states_.data();
    }

    // One fresh root record, keeping the slots already made.
    void reset() {
        if (states_.empty()) states_.resize(1);  // moved from
        else states_[0] = StateInfo{};
        st_ = states_.data();
    }
    // Room for this many plies past the root.
    void reserve(size_t plies) {
        size_t top = depth();
        states_.reserve(plies + 1);
        st_ = states_.data() + top;
    }

private:
    static constexpr size_t INITIAL_ROOM = 4;

    [[gnu::noinline]] void grow() {
        size_t top = depth();
        states_.emplace_back();
        st_ = states_.data() + top;
    }

    // The current record; its index is the depth.
    StateInfo* st_ = nullptr;
    std::vector<StateInfo> states_;
};

}  // namespace zelkor
