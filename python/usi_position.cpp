// parse_usi_position and normalize_usi_position: USI `position` commands.
#include "binding.h"
#include "board/position/usi_position.h"

namespace zelkor::py {

namespace {

// Two module functions over the native USI position code: one boxes the parsed Position, the other
// returns the normalized text. Both fill a local first and hand it to Python only when no error
// came back; otherwise the error is raised.
PyObject* parse_usi_position(std::string_view text) {
    Position pos;
    if (auto e = parse_usi_position_inner(text, pos)) return raise(*e);
    return box(std::move(pos));
}

PyObject* normalize_usi_position(std::string_view text) {
    std::string normalized;
    // The zelkor:: prefix is needed: inside this function the bare name finds the one-argument
    // wrapper itself.
    if (auto e = zelkor::normalize_usi_position(text, normalized)) return raise(*e);
    return to_python(normalized);
}

PyMethodDef parse_def[] = {function<"parse_usi_position(position)", parse_usi_position>()};
PyMethodDef normalize_def[] = {function<"normalize_usi_position(position)", normalize_usi_position>()};

}  // namespace

bool register_parse_usi_position(PyObject* module) { return add_functions(module, parse_def); }
bool register_normalize_usi_position(PyObject* module) { return add_functions(module, normalize_def); }

}  // namespace zelkor::py
