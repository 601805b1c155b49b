/*
 * Carries values between Python calls and C++: it sorts a call's arguments into slots, converts
 * each slot, compares wrapped values and creates the classes and module entries. A call first goes
 * through bind_arguments, which leaves a null slot for an omitted optional argument; the
 * converters then take null as leave the default alone. Failures are reported by setting a Python
 * exception and returning false, null or nullopt, and callers must pass that on without further
 * Python work. The class pointers in the shared state must be set before a move argument is
 * parsed.
 */
#include "binding.h"

#include <cstring>
#include <string>

#include "types/moves.h"

namespace zelkor::py {

State state;

namespace {

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'": the interpreter's list form.
std::string quoted_list(const char* const* names, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i > 0) s += (n == 2) ? " and " : (i == n - 1 ? ", and " : ", ");
        s += '\'';
        s += names[i];
        s += '\'';
    }
    return s;
}

// Formats the TypeError and returns false, so that bind_arguments can return the call directly.
bool raise_missing(const Signature& sig, const char* const* names, int n, bool keyword_only) {
    std::string list = quoted_list(names, n);
    PyErr_Format(PyExc_TypeError, "%s() missing %d required %s argument%s: %s", sig.name, n,
                 keyword_only ? "keyword-only" : "positional", n == 1 ? "" : "s", list.c_str());
    return false;
}

// The required count may include keyword-only parameters, so it is capped at the positional count.
// With 3 positional parameters of which 1 is required, 4 arguments give "takes from 1 to 3
// positional arguments but 4 were given".
bool raise_too_many(const Signature& sig, Py_ssize_t given) {
    int most = sig.positional_count();
    int least = sig.required < most ? sig.required : most;
    const char* verb = given == 1 ? "was" : "were";
    if (least == most)
        PyErr_Format(PyExc_TypeError, "%s() takes %d positional argument%s but %zd %s given", sig.name, most,
                     most == 1 ? "" : "s", given, verb);
    else
        PyErr_Format(PyExc_TypeError, "%s() takes from %d to %d positional arguments but %zd %s given", sig.name,
                     least, most, given, verb);
    return false;
}

}  // namespace

// Slots receive borrowed references, so they are good only while the caller's arguments are. The
// slots array must have room for one entry per parameter.
bool bind_arguments(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    PyObject** slots) {
    const int n = sig.count();
    // Checked before anything is stored: past this point every positional argument has a slot of
    // its own, and the loop below cannot drop one silently.
    if (nargs > sig.positional_count()) return raise_too_many(sig, nargs);
    for (int i = 0; i < n; ++i) slots[i] = i < nargs ? args[i] : nullptr;

    if (kwnames) {
        Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
        for (Py_ssize_t k = 0; k < nkw; ++k) {
            PyObject* key = PyTuple_GET_ITEM(kwnames, k);
            Py_ssize_t len;
            const char* kname = PyUnicode_AsUTF8AndSize(key, &len);
            if (!kname) return false;
            int found = -1;
            // Compares lengths first and then bytes, so a keyword that is only a prefix of a
            // parameter name, or longer than it, does not match.
            for (int i = 0; i < n; ++i)
                if (std::strlen(sig.param(i)) == size_t(len) && std::memcmp(sig.param(i), kname, len) == 0) {
                    found = i;
                    break;
                }
            if (found < 0) {
                PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", sig.name, key);
                return false;
            }
            // A filled slot means the parameter was already given, by position or by an earlier
            // keyword. For f(a), the call f(1, a=2) finds slot 0 taken and stops here.
            if (slots[found]) {
                PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", sig.name,
                             sig.param(found));
                return false;
            }
            // In the vectorcall layout keyword values follow the positional ones, in the order of
            // kwnames. With 2 positional arguments, the first keyword's value is args[2].
            slots[found] = args[nargs + k];
        }
    }

    const char* missing[16];
    int nmissing = 0;
    const int npos = sig.positional_count();
    // Required parameters are taken to be the first ones in the list, so an index below the
    // required count means no default. Missing positional parameters are reported before
    // keyword-only ones, in separate messages.
    for (int i = 0; i < sig.required && i < npos; ++i)
        if (!slots[i] && nmissing < 16) missing[nmissing++] = sig.param(i);
    if (nmissing) return raise_missing(sig, missing, nmissing, false);
    for (int i = npos; i < sig.required; ++i)
        if (!slots[i] && nmissing < 16) missing[nmissing++] = sig.param(i);
    if (nmissing) return raise_missing(sig, missing, nmissing, true);
    return true;
}

// Call only with an exception set. It is fetched first, which clears the indicator, so that
// PyObject_Str runs without a pending error; the replacement is a new TypeError that keeps only
// the old message. If the old exception cannot be turned into text, a fixed message is used.
void wrap_argument_type_error(const char* name) {
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    PyErr_NormalizeException(&type, &value, &tb);
    PyObject* msg = value ? PyObject_Str(value) : nullptr;
    if (msg) PyErr_Format(PyExc_TypeError, "argument '%s': %U", name, msg);
    else PyErr_Format(PyExc_TypeError, "argument '%s': invalid value", name);
    Py_XDECREF(msg);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(tb);
}

// Returns a pointer into tp_name, after the last dot: "pkg.Move" gives "Move". Nothing is
// allocated, so the result lives only as long as the type's name.
const char* type_name(PyTypeObject* type) {
    const char* dot = std::strrchr(type->tp_name, '.');
    return dot ? dot + 1 : type->tp_name;
}

void raise_cast_error(const char* name, PyObject* given, const char* expected) {
    PyErr_Format(PyExc_TypeError, "argument '%s': '%s' object cannot be cast as '%s'", name,
                 type_name(Py_TYPE(given)), expected);
}

// The view points at UTF-8 text cached inside the str object, so it must not outlive that object.
// A str with lone surrogates has no UTF-8 form, and the interpreter's own error is left set.
bool convert_str(PyObject* o, const char* name, std::string_view& out) {
    if (!PyUnicode_Check(o)) {
        PyErr_Format(PyExc_TypeError, "argument '%s': '%s' object cannot be converted to 'PyString'", name,
                     type_name(Py_TYPE(o)));
        return false;
    }
    Py_ssize_t len;
    const char* s = PyUnicode_AsUTF8AndSize(o, &len);
    if (!s) return false;
    out = std::string_view(s, size_t(len));
    return true;
}

bool convert(BoolArg& a, PyObject* o, const char* name) {
    if (!o) return true;
    // Only True and False pass; 1, 0 and None are refused, with no test of truthiness.
    if (!PyBool_Check(o)) {
        PyErr_Format(PyExc_TypeError, "argument '%s': '%s' object cannot be converted to 'PyBool'", name,
                     type_name(Py_TYPE(o)));
        return false;
    }
    a.out = o == Py_True;
    return true;
}

bool convert(FloatArg& a, PyObject* o, const char* name) {
    if (!o) return true;
    double v = PyFloat_AsDouble(o);
    // -1.0 is also a legitimate result, so only a pending exception marks failure. Only TypeErrors
    // gain the argument name; others, such as OverflowError for a huge int, pass through as they
    // are.
    if (v == -1.0 && PyErr_Occurred()) {
        if (PyErr_ExceptionMatches(PyExc_TypeError)) wrap_argument_type_error(name);
        return false;
    }
    a.out = v;
    return true;
}

// Reads an integer of the given width into 64 bits; a negative signed value arrives sign-extended,
// and the caller narrows it. Objects that are no int are tried through __index__, so a float is
// refused. On failure out is left untouched.
bool convert_int_generic(PyObject* o, const char* name, bool is_signed, int bits, uint64_t& out) {
    Ref index;
    if (!PyLong_Check(o)) {
        index = Ref(PyNumber_Index(o));
        if (!index) {
            if (PyErr_ExceptionMatches(PyExc_TypeError)) wrap_argument_type_error(name);
            return false;
        }
        o = index.get();
    }
    int overflow;
    // A value outside long long sets overflow to its sign and raises nothing, so both range checks
    // must look at overflow before trusting v.
    long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (v == -1 && PyErr_Occurred()) return false;
    if (is_signed) {
        // For 8 bits the range is -128 to 127. Width 64 is handled apart because shifting 1LL by
        // 63 does not leave a usable positive value.
        long long lo = bits == 64 ? INT64_MIN : -(1LL << (bits - 1));
        long long hi = bits == 64 ? INT64_MAX : (1LL << (bits - 1)) - 1;
        if (overflow > 0 || (!overflow && v > hi)) {
            PyErr_SetString(PyExc_OverflowError, "int too big to convert");
            return false;
        }
        if (overflow < 0 || (!overflow && v < lo)) {
            PyErr_SetString(PyExc_OverflowError, "int too small to convert");
            return false;
        }
        out = uint64_t(v);
        return true;
    }
    if (overflow < 0 || (!overflow && v < 0)) {
        PyErr_SetString(PyExc_OverflowError, "can't convert negative int to unsigned");
        return false;
    }
    uint64_t u;
    // Values from 2^63 up overflow long long but may still fit unsigned; a second read covers them
    // and raises OverflowError itself from 2^64 up.
    if (overflow > 0) {
        u = PyLong_AsUnsignedLongLong(o);
        if (u == uint64_t(-1) && PyErr_Occurred()) return false;
    } else {
        u = uint64_t(v);
    }
    // With 8 bits, 255 >> 8 is 0 and passes while 256 >> 8 is 1 and fails. The width test comes
    // first because shifting a 64-bit value by 64 is undefined.
    if (bits < 64 && u >> bits) {
        PyErr_SetString(PyExc_OverflowError, "int too big to convert");
        return false;
    }
    out = u;
    return true;
}

namespace {

// Signed 128-bit decimal with an optional single sign, as the text of an int.
bool parse_i128(std::string_view s, __int128& out) {
    bool neg = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    unsigned __int128 limit = neg ? (unsigned __int128)1 << 127 : ((unsigned __int128)1 << 127) - 1;
    unsigned __int128 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        unsigned d = unsigned(c - '0');
        // Tested before multiplying, so v * 10 + d can never pass the limit or wrap.
        if (v > (limit - d) / 10) return false;
        v = v * 10 + d;
    }
    // The magnitude 2^127 has no positive __int128, so 1 is taken off before negating and again
    // after. For "-5" this is -(4) - 1 = -5.
    out = neg ? -(__int128)(v - 1) - 1 : (__int128)v;
    return true;
}

}  // namespace

// An empty result has two meanings: with no exception set the object was no int, otherwise the
// value was refused. Callers that try other types next must tell them apart.
std::optional<uint16_t> extract_u16_int_arg(PyObject* o, const char* name) {
    if (!PyLong_Check(o)) return std::nullopt;
    if (PyLong_CheckExact(o)) {
        int overflow;
        long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
        if (!overflow) {
            if (v < 0 || v > 65535) {
                PyErr_Format(PyExc_ValueError, "%s must fit in uint16 range", name);
                return std::nullopt;
            }
            return uint16_t(v);
        }
    }
    // Subclasses (bool among them) and huge values go through their text.
    Ref str(PyObject_Str(o));
    if (!str) return std::nullopt;
    Py_ssize_t len;
    const char* s = PyUnicode_AsUTF8AndSize(str.get(), &len);
    if (!s) return std::nullopt;
    __int128 v;
    // The text of True is no number, so a bool is refused here. A value such as 10**30 still
    // parses and gets the plain range message below, while one beyond 128 bits fails here.
    if (!parse_i128(std::string_view(s, size_t(len)), v)) {
        PyErr_Format(PyExc_ValueError, "%s must be an integer fitting in uint16 range", name);
        return std::nullopt;
    }
    if (v < 0 || v > 65535) {
        PyErr_Format(PyExc_ValueError, "%s must fit in uint16 range", name);
        return std::nullopt;
    }
    return uint16_t(v);
}

std::optional<uint16_t> parse_move_arg(PyObject* o) {
    if (PyObject_TypeCheck(o, state.Move)) return unbox<uint16_t>(o);
    // Only the low 16 bits of a Move32 are kept; what its upper half holds is ignored.
    if (PyObject_TypeCheck(o, state.Move32)) return uint16_t(unbox<uint32_t>(o));
    if (PyLong_Check(o)) return extract_u16_int_arg(o, "move");
    if (PyUnicode_Check(o)) {
        Py_ssize_t len;
        const char* s = PyUnicode_AsUTF8AndSize(o, &len);
        if (!s) return std::nullopt;
        // Checks that the text parses as USI, not that the move is legal in some position.
        if (auto m = move_from_usi(std::string_view(s, size_t(len)))) return uint16_t(*m);
        PyErr_SetString(PyExc_ValueError, "move must be valid USI move when passed as str");
        return std::nullopt;
    }
    PyErr_SetString(PyExc_TypeError, "move must be Move, Move32, int, or USI str");
    return std::nullopt;
}

bool convert(MoveArg& a, PyObject* o, const char*) {
    if (!o) return true;
    auto m = parse_move_arg(o);
    if (m) a.out = *m;
    return m.has_value();
}

bool check_board_square(uint8_t square) {
    // Squares run from 0 to 80, so 80 passes and 81 raises ValueError.
    if (square < 81) return true;
    PyErr_SetString(PyExc_ValueError, "square must be on board");
    return false;
}

std::string quoted(std::string_view s) {
    std::string r = "\"";
    for (char c : s) {
        switch (c) {
        case '"': r += "\\\""; break;
        case '\\': r += "\\\\"; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\t': r += "\\t"; break;
        default:
            if ((unsigned char)c < 0x20) {
                char buf[12];
                snprintf(buf, sizeof buf, "\\u{%x}", (unsigned)(unsigned char)c);
                r += buf;
            } else {
                r += c;
            }
        }
    }
    return r + "\"";
}

PyObject* wrapped_text(const char* prefix, std::string_view content) {
    std::string s;
    s.reserve(std::strlen(prefix) + content.size() + 2);
    s += prefix;
    s += '(';
    s += content;
    s += ')';
    return text(s);
}

// Values are compared as bit patterns, so self_value must come in the same unsigned form as the
// stored one. An operand that cannot be read raises TypeError even for == and !=, rather than
// counting as unequal.
PyObject* compare_value(PyObject* self, PyObject* other, int op, PyTypeObject* type, uint64_t self_value,
                        bool is_signed, int bits, const char* order_message) {
    if (!PyObject_TypeCheck(self, type)) Py_RETURN_NOTIMPLEMENTED;
    uint64_t other_value;
    bool readable = false;
    if (Py_TYPE(other) == type || PyObject_TypeCheck(other, type)) {
        // Same class: the stored value, whose width the class fixes.
        other_value = bits <= 8 ? unbox<uint8_t>(other) : bits <= 16 ? unbox<uint16_t>(other) : unbox<uint32_t>(other);
        readable = true;
    } else if (bits > 0 && PyLong_Check(other)) {
        int overflow;
        long long v = PyLong_AsLongLongAndOverflow(other, &overflow);
        if (v == -1 && PyErr_Occurred()) return nullptr;
        if (!overflow) {
            if (is_signed) {
                readable = v >= -(1LL << (bits - 1)) && v < (1LL << (bits - 1));
                // Masks a negative int to the stored width: -1 at 8 bits becomes 255, the pattern
                // an int8_t of -1 has when unboxed as uint8_t.
                other_value = uint64_t(v) & ((uint64_t(1) << bits) - 1);
            } else {
                readable = v >= 0 && v < (1LL << bits);
                other_value = uint64_t(v);
            }
        }
    }
    if (!readable) {
        PyErr_Format(PyExc_TypeError, "unsupported comparison for %s", type_name(type));
        return nullptr;
    }
    switch (op) {
    case Py_EQ: return boolean(self_value == other_value);
    case Py_NE: return boolean(self_value != other_value);
    default:
        if (order_message) return type_error(order_message);
        PyErr_Format(PyExc_TypeError, "%s only supports == and !=", type_name(type));
        return nullptr;
    }
}

// A different type simply compares unequal here, and only ordering operators raise TypeError.
PyObject* compare_contents(bool same_type, bool equal, int op, const char* order_message) {
    switch (op) {
    case Py_EQ: return boolean(same_type && equal);
    case Py_NE: return boolean(!(same_type && equal));
    default: return type_error(order_message);
    }
}

// Adapts a tuple and dict call to the vectorcall form that bind_arguments reads. Without keywords
// the tuple's own storage is passed and nothing is copied.
PyObject* call_fast_new(NewFunc f, PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    Py_ssize_t nargs = PyTuple_GET_SIZE(args);
    Py_ssize_t nkw = kwargs ? PyDict_GET_SIZE(kwargs) : 0;
    if (nkw == 0) return f(type, &PyTuple_GET_ITEM(args, 0), nargs, nullptr);
    Ref kwnames(PyTuple_New(nkw));
    if (!kwnames) return nullptr;
    PyObject* stack[32];
    if (nargs + nkw > 32) return type_error("too many arguments");
    for (Py_ssize_t i = 0; i < nargs; ++i) stack[i] = PyTuple_GET_ITEM(args, i);
    Py_ssize_t pos = 0, k = 0;
    PyObject *key, *value;
    while (PyDict_Next(kwargs, &pos, &key, &value)) {
        // PyTuple_SET_ITEM takes over a reference while PyDict_Next only lends one, hence the new
        // reference. The values on the stack stay borrowed from kwargs, which outlives the call.
        PyTuple_SET_ITEM(kwnames.get(), k, Py_NewRef(key));
        stack[nargs + k] = value;
        ++k;
    }
    return f(type, stack, nargs, kwnames.get());
}

PyTypeObject* make_type(const TypeDef& def) {
    // The slots are copied so that the doc can be added without touching the definition's table.
    // Doc and terminator take two places, so a definition may list at most 62 slots.
    PyType_Slot slots[64];
    int n = 0;
    for (PyType_Slot* s = def.slots; s && s->slot; ++s) slots[n++] = *s;
    if (def.doc) slots[n++] = {Py_tp_doc, const_cast<char*>(def.doc)};
    slots[n] = {0, nullptr};
    unsigned flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | def.flags;
    // A type with no vectorcall has no constructor, so calling it from Python must raise TypeError
    // rather than make an empty instance.
    if (!def.vectorcall) flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
    PyType_Spec spec{def.name, int(def.basicsize), 0, flags, slots};
    auto* type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
    if (!type) return nullptr;
    type->tp_vectorcall = def.vectorcall;
    // The doc holds only the text signature, so __doc__ is None.
    if (def.doc && !add_class_attr(type, "__doc__", Py_NewRef(Py_None))) {
        Py_DECREF(type);
        return nullptr;
    }
    return type;
}

// Takes over the reference to value, on failure too. A null value reports the failure of the call
// that made it, so the two can be nested. It writes to tp_dict because setting an attribute on an
// immutable type is refused, and PyType_Modified then drops stale lookup caches.
bool add_class_attr(PyTypeObject* type, const char* name, PyObject* value) {
    if (!value) return false;
    int rc = PyDict_SetItemString(type->tp_dict, name, value);
    Py_DECREF(value);
    PyType_Modified(type);
    return rc == 0;
}

// Takes over the reference to object, which is released on every path while the module keeps its
// own. The name also goes into __all__, which is created on first use; adding a name twice lists
// it twice.
bool add_to_module(PyObject* module, const char* name, PyObject* object) {
    Ref owned(object);
    if (!object) return false;
    PyObject* all = PyObject_GetAttrString(module, "__all__");
    if (!all) {
        PyErr_Clear();
        all = PyList_New(0);
        if (!all || PyModule_AddObjectRef(module, "__all__", all) < 0) {
            Py_XDECREF(all);
            return false;
        }
    }
    Ref all_ref(all);
    Ref key(PyUnicode_FromString(name));
    return key && PyList_Append(all, key.get()) == 0 && PyModule_AddObjectRef(module, name, object) == 0;
}

// Setters are called with null for a del statement. True means the error is set and the setter
// must stop before it converts the value.
bool reject_delete(PyObject* value) {
    if (value) return false;
    PyErr_SetString(PyExc_AttributeError, "can't delete attribute");
    return true;
}

}  // namespace zelkor::py
