#pragma once
// Record values between Python and the core, shared by the record classes and
// the dictionary form: the moves a record accepts, sequences of move records,
// engine extras, metadata attributes and fields, time controls given loosely,
// and the "Some(..)" texts of the reprs.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binding.h"
#include "records/record.h"

namespace zelkor::py {

// ---------------------------------------------------------------------------
// Reading plain values out of containers. A value of the wrong kind is a
// MISMATCH, left to the caller to name; FAILED means the object itself raised
// (a failing __index__, a str that cannot be UTF-8) and the error is set.

enum class Read : uint8_t { OK, MISMATCH, FAILED };

// A str, as UTF-8.
Read read_text(PyObject* o, std::string& out);
// An int (or an object with __index__) that fits in I: never wrapped.
template <class I>
Read read_int(PyObject* o, I& out);
// A dict whose keys and values are all str.
Read read_text_map(PyObject* o, std::map<std::string, std::string, std::less<>>& out);

// OK gives true; MISMATCH raises TypeError `message`; FAILED keeps its error.
bool expect(Read r, std::string_view message);

// ---------------------------------------------------------------------------
// Arguments.

// The move of a move record: any move argument, which must then be a board
// move or a drop ("move must be a normal move").
struct NormalMove {
    Move value = MOVE_NONE;
};
template <>
struct Arg<NormalMove> {
    static bool convert(PyObject* o, const char* name, NormalMove& out);
};
bool check_normal_move(uint16_t m);

// A sequence of MoveRecord objects (a str is refused), copied in order.
struct MoveRecords {
    std::vector<MoveRecord> moves;
};
template <>
struct Arg<MoveRecords> {
    static bool convert(PyObject* o, const char* name, MoveRecords& out);
};

// Engine information as a MoveEngineInfo or its dictionary form (read
// permissively).
struct EngineInfoLike {
    MoveEngineInfo info;
};
template <>
struct Arg<EngineInfoLike> {
    static bool convert(PyObject* o, const char* name, EngineInfoLike& out);
};

// One extra: a bool, an int of 64 bits, a finite float (an int too wide for
// 64 bits becomes one), or a str.
template <>
struct Arg<MoveEngineExtraValue> {
    static bool convert(PyObject* o, const char* name, MoveEngineExtraValue& out);
};
PyObject* extra_to_python(const MoveEngineExtraValue& v);

// A dict of extras, converted whole before anything is stored; its entries
// in the dict's order.
struct ExtrasDict {
    std::vector<std::pair<std::string, MoveEngineExtraValue>> entries;
};
template <>
struct Arg<ExtrasDict> {
    static bool convert(PyObject* o, const char* name, ExtrasDict& out);
};
PyObject* extras_to_python(const MoveEngineExtras& extras);

// A dict from str to str, for metadata attributes.
using Attributes = std::map<std::string, std::string, std::less<>>;
struct AttributesDict {
    Attributes map;
};
template <>
struct Arg<AttributesDict> {
    static bool convert(PyObject* o, const char* name, AttributesDict& out);
};
PyObject* text_map_to_python(const Attributes& map);

// ---------------------------------------------------------------------------
// Time controls given loosely: None, a TimeControl, a spec text or a dict of
// the three fields (a missing one is 0). The error is set on failure.
bool parse_time_control_option(PyObject* o, std::optional<TimeControl>& out);
PyObject* time_control_to_pydict(const TimeControl& tc);

// ---------------------------------------------------------------------------
// Dictionary forms read into values (permissive, or strict about unknown
// keys). The error is set on failure and `out` is then unspecified.

bool engine_info_from_pyany(PyObject* value, bool strict, MoveEngineInfo& out);
bool metadata_from_pyany(PyObject* value, bool strict, GameRecordMetadata& out);

// ---------------------------------------------------------------------------
// The metadata fields, in the order the dictionary form writes them.

struct MetadataField {
    enum Kind : uint8_t { TEXT, MAX_MOVES, TIME_CONTROL, ATTRIBUTES };
    std::string_view name;
    Kind kind;
    std::optional<std::string> GameRecordMetadata::*text = nullptr;
    std::optional<TimeControl> GameRecordMetadata::*time_control = nullptr;
};

inline constexpr MetadataField METADATA_FIELDS[] = {
    {"event", MetadataField::TEXT, &GameRecordMetadata::event},
    {"site", MetadataField::TEXT, &GameRecordMetadata::site},
    {"black_player", MetadataField::TEXT, &GameRecordMetadata::black_player},
    {"white_player", MetadataField::TEXT, &GameRecordMetadata::white_player},
    {"game_name", MetadataField::TEXT, &GameRecordMetadata::game_name},
    {"game_type", MetadataField::TEXT, &GameRecordMetadata::game_type},
    {"max_moves", MetadataField::MAX_MOVES},
    {"impasse_rule", MetadataField::TEXT, &GameRecordMetadata::impasse_rule},
    {"start_date", MetadataField::TEXT, &GameRecordMetadata::start_date},
    {"end_date", MetadataField::TEXT, &GameRecordMetadata::end_date},
    {"updated_date", MetadataField::TEXT, &GameRecordMetadata::updated_date},
    {"comment", MetadataField::TEXT, &GameRecordMetadata::comment},
    {"time_control", MetadataField::TIME_CONTROL, nullptr, &GameRecordMetadata::time_control},
    {"black_time_control", MetadataField::TIME_CONTROL, nullptr, &GameRecordMetadata::black_time_control},
    {"white_time_control", MetadataField::TIME_CONTROL, nullptr, &GameRecordMetadata::white_time_control},
    {"attributes", MetadataField::ATTRIBUTES},
};

// Null for a key that names no field.
const MetadataField* find_metadata_field(std::string_view key);

// ---------------------------------------------------------------------------
// Texts of the reprs: Some(1500) or None; Some("text") with the text escaped.

template <class T>
std::string some(const std::optional<T>& v) {
    return v ? "Some(" + std::to_string(*v) + ")" : "None";
}
std::string some_text(const std::optional<std::string>& v);

}  // namespace zelkor::py
