#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/move_engine_extras.h"

namespace zelkor {

// An engine evaluation in 16 bits. Values beyond +-32000 are the mate range.
struct EngineScore {
    int16_t value = 0;

    // Clamps a wider integer to the 16-bit range.
    static constexpr EngineScore saturated(int64_t v) {
        return {int16_t(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v)};
    }
    constexpr bool is_mate_range() const { return value >= 32001 || value <= -32001; }

    bool operator==(const EngineScore&) const = default;
};

// What an engine said about a move. Extras hold any further engine data;
// their floats are always finite, which set_extra enforces.
class MoveEngineInfo {
public:
    std::optional<EngineScore> eval;
    std::optional<uint16_t> depth;
    std::optional<uint16_t> seldepth;
    std::optional<uint64_t> nodes;

    const MoveEngineExtras& extras() const { return extras_; }
    // Stores or replaces one extra; a float that is not finite is refused
    // (false) and nothing changes.
    bool set_extra(std::string key, MoveEngineExtraValue value);
    // Removes one extra and returns its value, if it was there.
    std::optional<MoveEngineExtraValue> remove_extra(std::string_view key);
    void clear_extras() { extras_.clear(); }

    // The integer under "wall_time_ms", else under "arena.wall_time_ms";
    // nothing when the key found holds no integer.
    std::optional<int64_t> wall_time_ms() const;
    // Removes both keys, then stores a given value under "wall_time_ms".
    void set_wall_time_ms(std::optional<int64_t> ms);
    // As wall_time_ms, with "latency_delta_ms" and "arena.latency_delta_ms".
    std::optional<int64_t> latency_delta_ms() const;
    void set_latency_delta_ms(std::optional<int64_t> ms);

    // No eval, depth, nodes, seldepth nor extra.
    bool empty() const { return !eval && !depth && !seldepth && !nodes && extras_.empty(); }

    bool operator==(const MoveEngineInfo&) const = default;

private:
    MoveEngineExtras extras_;
};

}  // namespace zelkor
