// MoveRecord: one played move with its time, comment and engine information.
#include <string>

#include "record_values.h"

namespace zelkor::py {

namespace {

// Copies a borrowed text into a string the record can keep after the Python str is gone. An empty
// text stays a present value, distinct from None.
template <class S>
std::optional<std::string> owned(const std::optional<S>& s) {
    // Built in place because a string is only explicitly constructible from a string_view.
    return s ? std::optional<std::string>(std::in_place, *s) : std::nullopt;
}

MoveRecord MoveRecord_new(NormalMove move, std::optional<uint32_t> time_ms, std::optional<std::string_view> comment,
                          std::optional<EngineInfoLike> engine_info) {
    // The engine information is moved out of the by-value argument, which is not used again.
    return MoveRecord(move.value, time_ms, owned(comment),
                      engine_info ? std::optional(std::move(engine_info->info)) : std::nullopt);
}

Move move(const MoveRecord& r) { return r.move(); }
std::optional<uint32_t> time_ms(const MoveRecord& r) { return r.time_ms(); }
void set_time_ms(MoveRecord& r, std::optional<uint32_t> ms) { r.set_time_ms(ms); }
// The view points into the record. It is turned into a Python str while self is still borrowed, so
// it does not outlive its text.
std::optional<std::string_view> comment(const MoveRecord& r) { return r.comment(); }
void set_comment(MoveRecord& r, std::optional<std::string_view> text) { r.set_comment(owned(text)); }

// Python gets a separate object, so changing it does not reach the record: after
// `record.engine_info.depth = 12` the record keeps its old depth. To store a change, assign the
// edited object back.
PyObject* engine_info(const MoveRecord& r) {
    std::optional<MoveEngineInfo> info = r.engine_info();
    return info ? box(std::move(*info)) : none();
}
// None removes the information. The parameter is MoveEngineInfo itself, where the constructor
// takes EngineInfoLike.
void set_engine_info(MoveRecord& r, std::optional<MoveEngineInfo> info) { r.set_engine_info(std::move(info)); }

// Tells only whether engine information is present, and leaves out the comment text.
std::string repr(const MoveRecord& r) {
    return "MoveRecord(move=" + std::string(move_to_usi(r.move()).view()) + ", time_ms=" + some(r.time_ms()) +
           ", has_engine_info=" + (r.has_engine_info() ? "true" : "false") + ")";
}

using Methods = ClassMethods<MoveRecord>;

// The move has a getter but no setter, so it is fixed at construction; the other attributes can be
// reassigned.
PyGetSetDef MoveRecord_getset[] = {
    Methods::getter<"move", move>(),
    Methods::property<"time_ms", time_ms, set_time_ms>(),
    Methods::property<"comment", comment, set_comment>(),
    Methods::property<"engine_info", engine_info, set_engine_info>(),
    {},
};

PyType_Slot MoveRecord_slots[] = {
    slot<Py_tp_repr, repr>(),
    {},
};

}  // namespace

// The `*` in the signature makes everything after the move keyword-only.
bool register_MoveRecord(PyObject* module) {
    return add_class<MoveRecord>(
        module, {.name = "MoveRecord",
                 .constructor = Methods::constructor<"MoveRecord(move, *, time_ms=None, comment=None, engine_info=None)",
                                                     MoveRecord_new>(),
                 .getset = MoveRecord_getset,
                 .slots = MoveRecord_slots});
}

}  // namespace zelkor::py
