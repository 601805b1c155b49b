#pragma once

#include <cstddef>
#include <vector>

#include "board/state_info.h"

namespace zelkor {

// The StateInfo records of a position, one per ply since the last load, the
// root first, with a pointer to the current one. Slots above the top keep
// stale records until a push reuses them. A copy owns its own records and
// points into them; a moved-from stack holds one fresh root.
class StateStack {
public:
    StateStack() {
        states_.reserve(32);
        states_.resize(1);
        st_ = states_.data();
    }
    StateStack(const StateStack& o) : top_(o.top_), states_(o.states_) { st_ = states_.data() + top_; }
    StateStack(StateStack&& o) noexcept : top_(o.top_), states_(std::move(o.states_)) {
        st_ = states_.data() + top_;
        o.reset();
    }
    StateStack& operator=(const StateStack& o) {
        if (this != &o) *this = StateStack(o);
        return *this;
    }
    StateStack& operator=(StateStack&& o) noexcept {
        if (this == &o) return *this;
        states_ = std::move(o.states_);
        top_ = o.top_;
        st_ = states_.data() + top_;
        o.reset();
        return *this;
    }

    StateInfo* top() const { return st_; }
    // Plies since the root.
    size_t depth() const { return top_; }

    // The record of the next ply, made current; its contents are stale.
    StateInfo* push() {
        if (top_ + 1 == states_.size()) {
            states_.emplace_back();
            st_ = states_.data() + top_;
        }
        ++top_;
        return ++st_;
    }
    void pop() {
        --st_;
        --top_;
    }

    // The current record becomes the root, as it is; the ones below it and
    // the stale ones above are dropped, keeping the room allocated.
    void drop_below_top() {
        if (top_) states_[0] = *st_;
        states_.resize(1);
        top_ = 0;
        st_ = states_.data();
    }

    // One fresh root record, keeping the room already allocated.
    void reset() {
        states_.assign(1, StateInfo{});
        top_ = 0;
        st_ = states_.data();
    }
    // Room for this many plies past the root.
    void reserve(size_t plies) {
        states_.reserve(plies + 1);
        st_ = states_.data() + top_;
    }

private:
    size_t top_ = 0;
    StateInfo* st_ = nullptr;
    std::vector<StateInfo> states_;
};

}  // namespace zelkor
