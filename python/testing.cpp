// The private submodule _testing: internals that the tests and benchmarks
// reach before any public method does. It is not part of __all__.
#include <string>

#include "record_values.h"
#include "text_files.h"

namespace zelkor::py {

namespace {

// The default-encoding rule of a format: "kif", "csa" or "jkf".
struct Rule {
    EncodingRule rule = default_kif_encoding;
};

}  // namespace

// Stands outside the unnamed namespace because a specialisation must be declared in a namespace
// that encloses its template.
template <>
struct Arg<Rule> {
    static bool convert(PyObject* o, const char* name, Rule& out) {
        std::string_view s;
        if (!Arg<std::string_view>::convert(o, name, s)) return false;
        // Names match exactly, so "KIF" is refused with the ValueError below.
        if (s == "kif") out.rule = default_kif_encoding;
        else if (s == "csa") out.rule = default_csa_encoding;
        else if (s == "jkf") out.rule = default_jkf_encoding;
        else return failed(raise_value_error("rule must be kif, csa or jkf"));
        return true;
    }
};

namespace {

PyObject* path_to_str(PyObject* path) {
    std::string s;
    return path_to_string(path, s) ? text(s) : nullptr;
}

PyObject* default_encoding(Rule rule, PyObject* path) {
    // Null means that the rule could not read the path and has set the error. Only the kif rule
    // looks at the path; the csa and jkf rules answer the same for any.
    const char* e = rule.rule(path);
    return e ? text(e) : nullptr;
}

// Not the read_text of record_values.h, which converts a str object: this one reads a file.
// Without an encoding the rule chooses one from the path.
PyObject* read_text(PyObject* path, std::optional<std::string_view> encoding, Rule rule) {
    FileText s;
    return read_text_with_encoding(path, encoding, rule.rule, s) ? text(view_of(s)) : nullptr;
}

PyObject* write_text(PyObject* path, std::string_view content, std::optional<std::string_view> encoding, Rule rule) {
    return write_text_with_encoding(path, content, encoding, rule.rule) ? none() : nullptr;
}

PyObject* add_variation_line(const Exclusive<GameRecord>& record, uint64_t parent, MoveRecords moves) {
    GameRecord& r = record.get();
    // Compared at full width before the cast to NodeId, so a number too large for that type cannot
    // turn into a valid id. With 3 nodes, 2 is the last parent accepted and 3 raises IndexError.
    if (parent >= r.node_count()) {
        PyErr_SetString(PyExc_IndexError, "node_id out of range");
        return nullptr;
    }
    // `moves` came by value, so its vector can be handed over without a copy.
    NodeIds ids = r.add_variation_line(NodeId(parent), std::move(moves.moves));
    Ref list(PyList_New(0));
    for (NodeId id : ids)
        if (!list || PyList_Append(list.get(), Ref(to_python(id)).get()) < 0) return nullptr;
    return list.release();
}

PyMethodDef testing_functions[] = {
    function<"path_to_string(path)", path_to_str>(),
    function<"default_encoding(rule, path)", default_encoding>(),
    function<"read_text(path, encoding=None, rule='kif')", read_text>(),
    function<"write_text(path, text, encoding=None, rule='kif')", write_text>(),
    function<"add_variation_line(record, parent, moves)", add_variation_line>(),
};

}  // namespace

bool register_testing(PyObject* module) { return add_submodule(module, "_testing", testing_functions); }

}  // namespace zelkor::py
