// SpecialMoveRecord: the event that ends a line, with the result it implies.
#include <string>

#include "common/text.h"
#include "record_values.h"

namespace zelkor::py {

namespace {

// Copies the viewed text, since the record outlives the argument the view points into. None stays
// an empty optional.
std::optional<std::string> owned(std::optional<std::string_view> s) {
    return s ? std::optional<std::string>(std::in_place, *s) : std::nullopt;
}

PyObject* SpecialMoveRecord_new(std::string_view kind, AnyResult result, std::optional<std::string_view> unknown_name,
                                std::optional<std::string_view> comment, std::optional<uint32_t> time_ms,
                                std::optional<std::string_view> raw) {
    // The kind, the unknown name and the result are settled together, and no value back means the
    // kind was not accepted. The message shows the kind in upper case, so "foo" is reported as
    // FOO.
    auto terminal = special_move_from_name(kind, unknown_name, GameResult(result.value));
    if (!terminal) return raise_value_error("invalid SpecialMove kind: " + ascii_upper(kind));
    // The remaining fields play no part in choosing the kind and are filled in afterwards, on the
    // record already built.
    terminal->comment = owned(comment);
    terminal->time_ms = time_ms;
    terminal->raw = owned(raw);
    return box(std::move(*terminal));
}

std::string_view kind(const SpecialMoveRecord& t) { return special_move_kind_name(t.kind); }
// The stored name counts only for the UNKNOWN kind; for the others Python sees None, whatever the
// field holds. The view points into the record itself, not into a copy.
std::optional<std::string_view> unknown_name(const SpecialMoveRecord& t) {
    return t.kind == SpecialMoveKind::UNKNOWN ? std::optional<std::string_view>(t.unknown_name) : std::nullopt;
}
GameResult result(const SpecialMoveRecord& t) { return t.result; }

// The member pointer is a template argument, so one getter and one setter serve both `comment` and
// `raw`.
template <auto Field>
std::optional<std::string_view> text_field(const SpecialMoveRecord& t) { return t.*Field; }
// Assigning None from Python clears the field, because owned() turns it into an empty optional.
template <auto Field>
void set_text_field(SpecialMoveRecord& t, std::optional<std::string_view> v) { t.*Field = owned(v); }

std::optional<uint32_t> time_ms(const SpecialMoveRecord& t) { return t.time_ms; }
void set_time_ms(SpecialMoveRecord& t, std::optional<uint32_t> ms) { t.time_ms = ms; }

std::string repr(const SpecialMoveRecord& t) {
    // An unset time shows as time_ms=None and a set one as, say, time_ms=Some(1500). The comment,
    // raw text and unknown name are left out.
    return "SpecialMoveRecord(kind=" + std::string(kind(t)) + ", result=" + std::string(game_result_name(t.result)) +
           ", time_ms=" + some(t.time_ms) + ")";
}

using Methods = ClassMethods<SpecialMoveRecord>;
using T = SpecialMoveRecord;

// Kind, unknown name and result have getters only: they were settled together by the constructor,
// and changing one alone could break their agreement. The other three can be set freely.
PyGetSetDef SpecialMoveRecord_getset[] = {
    Methods::getter<"kind", kind>(),
    Methods::getter<"unknown_name", unknown_name>(),
    Methods::getter<"result", result>(),
    Methods::property<"comment", text_field<&T::comment>, set_text_field<&T::comment>>(),
    Methods::property<"time_ms", time_ms, set_time_ms>(),
    Methods::property<"raw", text_field<&T::raw>, set_text_field<&T::raw>>(),
    {},
};

PyType_Slot SpecialMoveRecord_slots[] = {
    slot<Py_tp_repr, repr>(),
    {},
};

}  // namespace

bool register_SpecialMoveRecord(PyObject* module) {
    return add_class<SpecialMoveRecord>(
        module,
        {.name = "SpecialMoveRecord",
         .constructor = Methods::constructor<
             "SpecialMoveRecord(kind, result, unknown_name=None, comment=None, time_ms=None, raw=None)",
             SpecialMoveRecord_new>(),
         .getset = SpecialMoveRecord_getset,
         .slots = SpecialMoveRecord_slots});
}

}  // namespace zelkor::py
