#pragma once
// A JSON document as a plain value tree: what the binding builds from the
// interpreter's json module, so that readers of JSON formats never parse
// text themselves. Objects keep their members in document order.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zelkor {

struct JsonValue {
    using Array = std::vector<JsonValue>;
    using Object = std::vector<std::pair<std::string, JsonValue>>;

    std::variant<std::nullptr_t, bool, int64_t, double, std::string, Array, Object> value = nullptr;

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(value); }
    const bool* as_bool() const { return std::get_if<bool>(&value); }
    const int64_t* as_int() const { return std::get_if<int64_t>(&value); }
    const std::string* as_string() const { return std::get_if<std::string>(&value); }
    const Array* as_array() const { return std::get_if<Array>(&value); }
    const Object* as_object() const { return std::get_if<Object>(&value); }

    // The member of an object named key (the last, should the name repeat);
    // null for a missing member or a value that is no object.
    const JsonValue* find(std::string_view key) const {
        const Object* o = as_object();
        if (!o) return nullptr;
        for (auto it = o->rbegin(); it != o->rend(); ++it)
            if (it->first == key) return &it->second;
        return nullptr;
    }
};

}  // namespace zelkor
