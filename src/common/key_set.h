#pragma once
// A set of 64-bit position keys in one flat table: 8 bytes a slot, at most
// half the slots used, so a distinct position costs 16 to 32 bytes whatever
// the collection's size; a Python set of ints would cost about 80.
#include <cstdint>
#include <vector>

namespace zelkor {

class KeySet {
public:
    // Adds the key; false when it was there already.
    bool insert(uint64_t key) {
        if (key == 0) {  // 0 marks an empty slot, so it is kept aside
            bool fresh = !has_zero_;
            has_zero_ = true;
            size_ += fresh;
            return fresh;
        }
        if (2 * (used_ + 1) > slots_.size()) grow();
        if (!place(slots_, key)) return false;
        ++used_;
        ++size_;
        return true;
    }
    size_t size() const { return size_; }
    size_t memory_bytes() const { return slots_.size() * sizeof(uint64_t); }

private:
    // Zobrist keys are uniform already; the multiply spreads the few that
    // are not (keys made of few squares) over the whole table.
    static size_t home(uint64_t key, size_t mask) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 17) & mask; }

    static bool place(std::vector<uint64_t>& slots, uint64_t key) {
        size_t mask = slots.size() - 1;
        for (size_t i = home(key, mask);; i = (i + 1) & mask) {
            if (slots[i] == key) return false;
            if (slots[i] == 0) {
                slots[i] = key;
                return true;
            }
        }
    }

    void grow() {
        std::vector<uint64_t> bigger(slots_.empty() ? 1024 : slots_.size() * 2, 0);
        for (uint64_t k : slots_)
            if (k) place(bigger, k);
        slots_.swap(bigger);
    }

    std::vector<uint64_t> slots_;
    size_t used_ = 0;
    size_t size_ = 0;
    bool has_zero_ = false;
};

}  // namespace zelkor
