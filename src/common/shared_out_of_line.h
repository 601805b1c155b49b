#pragma once
// An optional value kept on the heap and shared by copies until one of them
// changes it: copying is one counter increment, and the first change made
// through a shared copy clones the value for that copy alone. For the rare
// parts of values that are copied far more often than changed (the notes of
// a move record, handed out with every read of a record's moves).
//
//   block: refs (atomic 32 bits) | value T
#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

namespace zelkor {

template <class T>
class SharedOutOfLine {
public:
    SharedOutOfLine() = default;
    SharedOutOfLine(T value) : block_(new Block{1, std::move(value)}) {}
    SharedOutOfLine(const SharedOutOfLine& other) : block_(other.block_) { retain(); }
    SharedOutOfLine(SharedOutOfLine&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    ~SharedOutOfLine() { release(); }

    SharedOutOfLine& operator=(const SharedOutOfLine& other) {
        if (block_ != other.block_) {
            other.retain();
            release();
            block_ = other.block_;
        }
        return *this;
    }
    SharedOutOfLine& operator=(SharedOutOfLine&& other) noexcept {
        if (this != &other) {
            release();
            block_ = std::exchange(other.block_, nullptr);
        }
        return *this;
    }

    bool has_value() const { return block_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    // Null when absent.
    const T* get() const { return block_ ? &block_->value : nullptr; }
    const T& operator*() const { return block_->value; }
    const T* operator->() const { return &block_->value; }

    // The value for changing, made this copy's own first; it must be present.
    T& mutate() {
        if (block_->refs.load(std::memory_order_acquire) != 1) {
            Block* own = new Block{1, block_->value};
            release();
            block_ = own;
        }
        return block_->value;
    }
    // As mutate, default-constructing the value when absent.
    T& get_or_create() {
        if (!block_) block_ = new Block{1, T()};
        return mutate();
    }
    void reset() {
        release();
        block_ = nullptr;
    }

    bool operator==(const SharedOutOfLine& other) const {
        return block_ && other.block_ ? block_ == other.block_ || block_->value == other.block_->value
                                      : block_ == other.block_;
    }

private:
    struct Block {
        std::atomic<uint32_t> refs;
        T value;
    };

    void retain() const {
        if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release() {
        if (block_ && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
    }

    Block* block_ = nullptr;
};

}  // namespace zelkor
