/*
 * Guards what enters a move's engine extras and gives typed access to the two timing values, each
 * of which may sit under a plain or an "arena." key.
 */
#include "records/move_engine_info.h"

#include <cmath>

namespace zelkor {

namespace {

// The fallback counts only when the first key is absent: a double 1500.0 under "wall_time_ms"
// gives nothing, even if the "arena." key holds an integer.
std::optional<int64_t> integer_under(const MoveEngineExtras& extras, std::string_view key,
                                     std::string_view fallback_key) {
    auto it = extras.find(key);
    if (it == extras.end()) it = extras.find(fallback_key);
    if (it == extras.end()) return std::nullopt;
    if (const int64_t* v = std::get_if<int64_t>(&it->second)) return *v;
    return std::nullopt;
}

}  // namespace

bool MoveEngineInfo::set_extra(std::string key, MoveEngineExtraValue value) {
    // Checked before the insert, so a refused value leaves the old one in place.
    if (const double* d = std::get_if<double>(&value); d && !std::isfinite(*d)) return false;
    extras_.insert_or_assign(std::move(key), std::move(value));
    return true;
}

std::optional<MoveEngineExtraValue> MoveEngineInfo::remove_extra(std::string_view key) { return extras_.erase(key); }

std::optional<int64_t> MoveEngineInfo::wall_time_ms() const {
    return integer_under(extras(), "wall_time_ms", "arena.wall_time_ms");
}

// If the "arena." key stayed, clearing the time would let the getter fall back to the old value.
void MoveEngineInfo::set_wall_time_ms(std::optional<int64_t> ms) {
    remove_extra("wall_time_ms");
    remove_extra("arena.wall_time_ms");
    if (ms) set_extra("wall_time_ms", *ms);
}

std::optional<int64_t> MoveEngineInfo::latency_delta_ms() const {
    return integer_under(extras(), "latency_delta_ms", "arena.latency_delta_ms");
}

// Clears both keys for the same reason as set_wall_time_ms.
void MoveEngineInfo::set_latency_delta_ms(std::optional<int64_t> ms) {
    remove_extra("latency_delta_ms");
    remove_extra("arena.latency_delta_ms");
    if (ms) set_extra("latency_delta_ms", *ms);
}

}  // namespace zelkor
