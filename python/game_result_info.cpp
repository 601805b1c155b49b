// GameResultInfo: how a record's main line ended; made only by GameRecord.
#include <string>

#include "record_values.h"

namespace zelkor::py {

namespace {

using Info = GameResultInfo;

// Exposes the fields of a GameResultInfo to Python as read-only attributes plus a repr. The
// definition passed to add_class has no constructor, and create_type turns that into a class
// Python code cannot instantiate. The text getters return views that own no characters, so they
// must be converted while the info object is alive.
GameResult result(const Info& i) { return i.result; }
uint64_t ply_count(const Info& i) { return i.ply_count; }
std::optional<std::string_view> reason(const Info& i) { return i.reason; }
std::optional<uint32_t> end_time_ms(const Info& i) { return i.end_time_ms; }
std::optional<std::string_view> end_comment(const Info& i) { return i.end_comment; }

// Leaves out reason and end_comment, so two infos that differ only in those print the same.
std::string repr(const Info& i) {
    return "GameResultInfo(result=" + std::string(game_result_name(i.result)) +
           ", ply_count=" + std::to_string(i.ply_count) + ", end_time_ms=" + some(i.end_time_ms) + ")";
}

using Methods = ClassMethods<Info>;

PyGetSetDef GameResultInfo_getset[] = {
    Methods::getter<"result", result>(),
    Methods::getter<"ply_count", ply_count>(),
    Methods::getter<"reason", reason>(),
    Methods::getter<"end_time_ms", end_time_ms>(),
    Methods::getter<"end_comment", end_comment>(),
    {},
};

PyType_Slot GameResultInfo_slots[] = {
    slot<Py_tp_repr, repr>(),
    {},
};

}  // namespace

bool register_GameResultInfo(PyObject* module) {
    return add_class<Info>(module, {.name = "GameResultInfo", .getset = GameResultInfo_getset, .slots = GameResultInfo_slots});
}

}  // namespace zelkor::py
