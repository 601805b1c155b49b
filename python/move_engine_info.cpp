// MoveEngineInfo: what an engine said about a move.
#include <string>

#include "record_values.h"

namespace zelkor::py {

namespace {

// The int32 score goes through EngineScore::saturated instead of raising a Python error, so what
// is stored can differ from what the caller passed. None stays an absent score.
std::optional<EngineScore> score_of(std::optional<int32_t> eval) {
    return eval ? std::optional(EngineScore::saturated(*eval)) : std::nullopt;
}

// Extras first, so that the two timing arguments replace extras of the same key.
MoveEngineInfo MoveEngineInfo_new(std::optional<int32_t> eval, std::optional<uint16_t> depth,
                                  std::optional<uint64_t> nodes, std::optional<uint16_t> seldepth,
                                  std::optional<int64_t> wall_time_ms, std::optional<int64_t> latency_delta_ms,
                                  std::optional<ExtrasDict> extras) {
    // Fields whose arguments are None stay empty, since each optional is copied over as it is.
    MoveEngineInfo info;
    info.eval = score_of(eval);
    info.depth = depth;
    info.nodes = nodes;
    info.seldepth = seldepth;
    // The dict was converted before this function ran, so its keys and values belong to this call
    // and can be moved into the store.
    if (extras)
        for (auto& [key, value] : extras->entries) info.set_extra(std::move(key), std::move(value));
    // Only a given timing is written, so None does not wipe a timing that came in with the extras.
    // If the extras carry 5 under the wall time key, wall_time_ms=None keeps 5 and wall_time_ms=7
    // leaves 7.
    if (wall_time_ms) info.set_wall_time_ms(wall_time_ms);
    if (latency_delta_ms) info.set_latency_delta_ms(latency_delta_ms);
    return info;
}

// Reads back the stored score in 16 bits, while the setter and the constructor accept 32.
std::optional<int16_t> eval(const MoveEngineInfo& i) {
    return i.eval ? std::optional(i.eval->value) : std::nullopt;
}
// Shares score_of with the constructor, so both treat large values alike, and None removes the
// score.
void set_eval(MoveEngineInfo& i, std::optional<int32_t> v) { i.eval = score_of(v); }

std::optional<uint16_t> depth(const MoveEngineInfo& i) { return i.depth; }
void set_depth(MoveEngineInfo& i, std::optional<uint16_t> v) { i.depth = v; }
std::optional<uint64_t> nodes(const MoveEngineInfo& i) { return i.nodes; }
void set_nodes(MoveEngineInfo& i, std::optional<uint64_t> v) { i.nodes = v; }
std::optional<uint16_t> seldepth(const MoveEngineInfo& i) { return i.seldepth; }
void set_seldepth(MoveEngineInfo& i, std::optional<uint16_t> v) { i.seldepth = v; }

// The two timings go through accessors of the core class, not plain fields, because they share
// their keys with the extras. Unlike the constructor, the setters pass None on to the core class.
std::optional<int64_t> wall_time_ms(const MoveEngineInfo& i) { return i.wall_time_ms(); }
void set_wall_time_ms(MoveEngineInfo& i, std::optional<int64_t> v) { i.set_wall_time_ms(v); }
std::optional<int64_t> latency_delta_ms(const MoveEngineInfo& i) { return i.latency_delta_ms(); }
void set_latency_delta_ms(MoveEngineInfo& i, std::optional<int64_t> v) { i.set_latency_delta_ms(v); }

PyObject* extras(const MoveEngineInfo& i) { return extras_to_python(i.extras()); }
// Assignment replaces the whole set: old entries are cleared first, so keys absent from the new
// dict do not survive. The wrapper converts the dict before it borrows self, so a dict that fails
// conversion leaves the old extras untouched.
void set_extras(MoveEngineInfo& i, ExtrasDict extras) {
    i.clear_extras();
    for (auto& [key, value] : extras.entries) i.set_extra(std::move(key), std::move(value));
}

// Values were checked finite by their conversion, so the store cannot refuse.
void set_extra(MoveEngineInfo& i, std::string_view key, MoveEngineExtraValue value) {
    // The key is a view of the caller's text, so the store gets its own copy.
    i.set_extra(std::string(key), std::move(value));
}
// Hands back the removed value, or None when the key is absent, so a missing key raises nothing.
PyObject* remove_extra(MoveEngineInfo& i, std::string_view key) {
    auto v = i.remove_extra(key);
    return v ? extra_to_python(*v) : none();
}
void clear_extras(MoveEngineInfo& i) { i.clear_extras(); }

// Shows neither timings nor extras. The score goes through the getter because the field itself is
// an EngineScore, not a number.
std::string repr(const MoveEngineInfo& i) {
    return "MoveEngineInfo(eval=" + some(eval(i)) + ", depth=" + some(i.depth) + ", nodes=" + some(i.nodes) +
           ", seldepth=" + some(i.seldepth) + ")";
}

using Methods = ClassMethods<MoveEngineInfo>;

// The empty last entry ends the table for CPython, which is given no length.
PyMethodDef MoveEngineInfo_methods[] = {
    Methods::method<"set_extra($self, key, value)", set_extra>(),
    Methods::method<"remove_extra($self, key)", remove_extra>(),
    Methods::method<"clear_extras($self)", clear_extras>(),
    {},
};

PyGetSetDef MoveEngineInfo_getset[] = {
    Methods::property<"eval", eval, set_eval>(),
    Methods::property<"depth", depth, set_depth>(),
    Methods::property<"nodes", nodes, set_nodes>(),
    Methods::property<"seldepth", seldepth, set_seldepth>(),
    Methods::property<"wall_time_ms", wall_time_ms, set_wall_time_ms>(),
    Methods::property<"latency_delta_ms", latency_delta_ms, set_latency_delta_ms>(),
    Methods::property<"extras", extras, set_extras>(),
    {},
};

PyType_Slot MoveEngineInfo_slots[] = {
    slot<Py_tp_repr, repr>(),
    {},
};

}  // namespace

// Stays outside the unnamed namespace because the module's registration table refers to it by
// name. The names in the signature text must keep the order of MoveEngineInfo_new's parameters,
// since arguments are matched to them by position.
bool register_MoveEngineInfo(PyObject* module) {
    return add_class<MoveEngineInfo>(
        module, {.name = "MoveEngineInfo",
                 .constructor = Methods::constructor<"MoveEngineInfo(eval=None, depth=None, nodes=None, seldepth=None, "
                                                     "wall_time_ms=None, latency_delta_ms=None, extras=None)",
                                                     MoveEngineInfo_new>(),
                 .methods = MoveEngineInfo_methods,
                 .getset = MoveEngineInfo_getset,
                 .slots = MoveEngineInfo_slots});
}

}  // namespace zelkor::py
