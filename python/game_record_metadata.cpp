// GameRecordMetadata: the header of a record; every field is optional.
#include <string>

#include "record_values.h"

namespace zelkor::py {

namespace {

using M = GameRecordMetadata;
using Str = std::optional<std::string_view>;
using Time = std::optional<TimeControl>;

// The views point into the caller's Python strings, so the text is copied for the struct to keep.
// None and "" stay distinct: None becomes an empty optional, "" an optional that holds an empty
// string.
std::optional<std::string> owned(Str s) { return s ? std::optional<std::string>(std::in_place, *s) : std::nullopt; }

// The parameters must keep the order of the Python signature given in register_GameRecordMetadata,
// since positional arguments are matched by place. Many neighbours share one type, so two swapped
// by mistake would still compile.
M GameRecordMetadata_new(Str event, Str site, Str black_player, Str white_player, Str game_name, Str game_type,
                         Time time_control, Time black_time_control, Time white_time_control,
                         std::optional<uint32_t> max_moves, Str impasse_rule, Str start_date, Str end_date,
                         Str updated_date, Str comment, std::optional<AttributesDict> attributes) {
    // Designated initializers must follow the order in which the struct declares its fields.
    // attributes is the one field that is not optional in the struct: None gives an empty map.
    return M{
        .event = owned(event),
        .site = owned(site),
        .black_player = owned(black_player),
        .white_player = owned(white_player),
        .game_name = owned(game_name),
        .game_type = owned(game_type),
        .time_control = time_control,
        .black_time_control = black_time_control,
        .white_time_control = white_time_control,
        .max_moves = max_moves,
        .impasse_rule = owned(impasse_rule),
        .start_date = owned(start_date),
        .end_date = owned(end_date),
        .updated_date = owned(updated_date),
        .comment = owned(comment),
        .attributes = attributes ? std::move(attributes->map) : Attributes{},
    };
}

// The field is a template argument, so each property in the table gets a getter of its own. The
// auto return type drops references, which makes the result a copy.
template <auto Field>
auto field(const M& m) { return m.*Field; }
// Assigning None clears the field, through owned.
template <auto Field>
void set_text(M& m, Str v) { m.*Field = owned(v); }
// V cannot be deduced when the function is itself passed as a template argument, so the table
// spells it out, as in set_value<&M::max_moves, std::optional<uint32_t>>.
template <auto Field, class V>
void set_value(M& m, V v) { m.*Field = v; }

PyObject* attributes(const M& m) { return text_map_to_python(m.attributes); }
// Replaces the whole map: keys missing from the new dict are gone afterwards. set_attribute
// changes one key and leaves the rest.
void set_attributes(M& m, AttributesDict a) { m.attributes = std::move(a.map); }

// An existing key gets the new value. The views are copied, since the map owns its strings.
void set_attribute(M& m, std::string_view key, std::string_view value) {
    m.attributes.insert_or_assign(std::string(key), std::string(value));
}
// Returns the removed value, or None for an absent key, so removing the same key twice raises
// nothing.
std::optional<std::string> remove_attribute(M& m, std::string_view key) {
    auto it = m.attributes.find(key);
    if (it == m.attributes.end()) return std::nullopt;
    // The value is moved out before erase destroys the entry that it points to.
    std::string value = std::move(it->second);
    m.attributes.erase(it);
    return value;
}
void clear_attributes(M& m) { m.attributes.clear(); }

// A short form: only the event, the site and the two players appear, so two headers that differ
// elsewhere can print alike.
std::string repr(const M& m) {
    return "GameRecordMetadata(event=" + some_text(m.event) + ", site=" + some_text(m.site) +
           ", players=" + some_text(m.black_player) + "/" + some_text(m.white_player) + ")";
}

using Methods = ClassMethods<M>;

// These methods edit the attribute map of this object only. On a header read from a GameRecord
// they change the copy, not the record.
PyMethodDef GameRecordMetadata_methods[] = {
    Methods::method<"set_attribute($self, key, value)", set_attribute>(),
    Methods::method<"remove_attribute($self, key)", remove_attribute>(),
    Methods::method<"clear_attributes($self)", clear_attributes>(),
    {},
};

// Text fields pair field with set_text, which copies the string; the time controls and max_moves
// use set_value. A new field needs an entry here as well as a place in the constructor and its
// signature. The empty last entry ends the table.
PyGetSetDef GameRecordMetadata_getset[] = {
    Methods::property<"event", field<&M::event>, set_text<&M::event>>(),
    Methods::property<"site", field<&M::site>, set_text<&M::site>>(),
    Methods::property<"black_player", field<&M::black_player>, set_text<&M::black_player>>(),
    Methods::property<"white_player", field<&M::white_player>, set_text<&M::white_player>>(),
    Methods::property<"game_name", field<&M::game_name>, set_text<&M::game_name>>(),
    Methods::property<"game_type", field<&M::game_type>, set_text<&M::game_type>>(),
    Methods::property<"time_control", field<&M::time_control>, set_value<&M::time_control, Time>>(),
    Methods::property<"black_time_control", field<&M::black_time_control>, set_value<&M::black_time_control, Time>>(),
    Methods::property<"white_time_control", field<&M::white_time_control>, set_value<&M::white_time_control, Time>>(),
    Methods::property<"max_moves", field<&M::max_moves>, set_value<&M::max_moves, std::optional<uint32_t>>>(),
    Methods::property<"impasse_rule", field<&M::impasse_rule>, set_text<&M::impasse_rule>>(),
    Methods::property<"start_date", field<&M::start_date>, set_text<&M::start_date>>(),
    Methods::property<"end_date", field<&M::end_date>, set_text<&M::end_date>>(),
    Methods::property<"updated_date", field<&M::updated_date>, set_text<&M::updated_date>>(),
    Methods::property<"comment", field<&M::comment>, set_text<&M::comment>>(),
    Methods::property<"attributes", attributes, set_attributes>(),
    {},
};

PyType_Slot GameRecordMetadata_slots[] = {
    slot<Py_tp_repr, repr>(),
    {},
};

}  // namespace

bool register_GameRecordMetadata(PyObject* module) {
    // The tables are passed by pointer, which is why they are kept at namespace scope and outlive
    // this call.
    return add_class<M>(
        module, {.name = "GameRecordMetadata",
                 .constructor = Methods::constructor<
                     "GameRecordMetadata(event=None, site=None, black_player=None, white_player=None, game_name=None, "
                     "game_type=None, time_control=None, black_time_control=None, white_time_control=None, "
                     "max_moves=None, impasse_rule=None, start_date=None, end_date=None, updated_date=None, "
                     "comment=None, attributes=None)",
                     GameRecordMetadata_new>(),
                 .methods = GameRecordMetadata_methods,
                 .getset = GameRecordMetadata_getset,
                 .slots = GameRecordMetadata_slots});
}

}  // namespace zelkor::py
