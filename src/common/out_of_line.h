#pragma once
// An optional value kept on the heap, with value semantics: copying copies
// the value, comparing compares it. A struct keeps its rare parts in one so
// that its common instances stay small (an absent value costs one pointer).
#include <memory>
#include <optional>
#include <utility>

namespace zelkor {

template <class T>
class OutOfLine {
public:
    OutOfLine() = default;
    OutOfLine(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
    OutOfLine(const OutOfLine& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
    OutOfLine(OutOfLine&&) noexcept = default;

    // Copies first, so a failed allocation leaves this value as it was.
    OutOfLine& operator=(const OutOfLine& other) {
        if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
        return *this;
    }
    OutOfLine& operator=(OutOfLine&&) noexcept = default;

    bool has_value() const { return ptr_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    // Null when absent.
    T* get() { return ptr_.get(); }
    const T* get() const { return ptr_.get(); }
    T& operator*() { return *ptr_; }
    const T& operator*() const { return *ptr_; }
    T* operator->() { return ptr_.get(); }
    const T* operator->() const { return ptr_.get(); }

    // The value, default-constructed first when absent.
    T& get_or_create() {
        if (!ptr_) ptr_ = std::make_unique<T>();
        return *ptr_;
    }
    void reset() { ptr_.reset(); }

    bool operator==(const OutOfLine& other) const {
        return ptr_ && other.ptr_ ? *ptr_ == *other.ptr_ : ptr_ == other.ptr_;
    }

private:
    std::unique_ptr<T> ptr_;
};

}  // namespace zelkor
