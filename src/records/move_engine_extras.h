#pragma once
// The extras of a move's engine information: further engine data by key,
// ordered by key bytes, so every writer lists them in one stable order.
// Nearly all engine information holds one extra at most (a server's
// expected variation), so a single extra is kept in place and costs no heap
// block of its own; two or more live in one sorted vector.
//
//   one_   the entry, when there is exactly one      (many_ empty)
//   many_  every entry in key order, when two or more (one_ empty)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zelkor {

// bool is its own alternative: true stays a boolean, never the integer 1.
using MoveEngineExtraValue = std::variant<std::string, int64_t, double, bool>;

class MoveEngineExtras {
public:
    using value_type = std::pair<std::string, MoveEngineExtraValue>;
    using const_iterator = const value_type*;

    MoveEngineExtras() = default;
    // Later entries replace earlier ones of the same key.
    MoveEngineExtras(std::initializer_list<value_type> entries) {
        for (const value_type& e : entries) insert_or_assign(e.first, e.second);
    }

    const_iterator begin() const { return many_.empty() ? (one_ ? &*one_ : nullptr) : many_.data(); }
    const_iterator end() const { return begin() + size(); }
    size_t size() const { return many_.empty() ? size_t(one_.has_value()) : many_.size(); }
    bool empty() const { return !one_ && many_.empty(); }

    // end() when the key is absent.
    const_iterator find(std::string_view key) const {
        const_iterator it = lower_bound(key);
        return it != end() && it->first == key ? it : end();
    }
    bool contains(std::string_view key) const { return find(key) != end(); }

    void insert_or_assign(std::string key, MoveEngineExtraValue value) {
        if (many_.empty()) {
            if (!one_) {
                one_.emplace(std::move(key), std::move(value));
                return;
            }
            if (one_->first == key) {
                one_->second = std::move(value);
                return;
            }
            // The second entry: both move to the vector, which allocates first
            // so that a failure leaves the entry in place.
            std::vector<value_type> both;
            both.reserve(2);
            both.push_back(std::move(*one_));
            both.emplace_back(std::move(key), std::move(value));
            if (both[1].first < both[0].first) std::swap(both[0], both[1]);
            many_ = std::move(both);
            one_.reset();
            return;
        }
        auto it = many_.begin() + (lower_bound(key) - many_.data());
        if (it != many_.end() && it->first == key) it->second = std::move(value);
        else many_.emplace(it, std::move(key), std::move(value));
    }

    // Removes one entry and returns its value, if it was there.
    std::optional<MoveEngineExtraValue> erase(std::string_view key) {
        const_iterator found = find(key);
        if (found == end()) return std::nullopt;
        std::optional<MoveEngineExtraValue> value;
        if (many_.empty()) {
            value.emplace(std::move(one_->second));
            one_.reset();
            return value;
        }
        auto it = many_.begin() + (found - many_.data());
        value.emplace(std::move(it->second));
        many_.erase(it);
        if (many_.size() == 1) {
            one_.emplace(std::move(many_[0]));
            many_ = {};
        }
        return value;
    }

    void clear() {
        one_.reset();
        many_ = {};
    }

    bool operator==(const MoveEngineExtras& other) const { return std::ranges::equal(*this, other); }

private:
    const_iterator lower_bound(std::string_view key) const {
        return std::lower_bound(begin(), end(), key, [](const value_type& e, std::string_view k) { return e.first < k; });
    }

    std::optional<value_type> one_;
    std::vector<value_type> many_;
};

}  // namespace zelkor
