// The shared conventions behind class_layer.h, arguments.h and methods.h.
#include <cstring>
#include <string>

#include "binding.h"
#include "board/position/position.h"
#include "records/game_result.h"
#include "types/moves.h"

namespace zelkor::py {

// ---------------------------------------------------------------------------
// Signatures.

namespace {

// A default as the signature writes it: None, True, False, a number or a
// quoted string. The object is kept for the process.
PyObject* default_object(std::string_view literal) {
    // Carries a Python call into C++ and its outcome back. parse_signature turns a signature text
    // into names and defaults, bind_arguments places the passed objects into slots by that
    // signature, and the Arg converters turn an object into a C++ value. Failures set a Python
    // exception and return false, null or an empty optional, which callers must pass on without
    // further Python work. The rest compares values, creates the classes and fills the module with
    // them.
    if (literal == "None") return Py_NewRef(Py_None);
    if (literal == "True") return Py_NewRef(Py_True);
    if (literal == "False") return Py_NewRef(Py_False);
    // Only the outer quotes are dropped; escapes inside the literal are not interpreted, so a
    // backslash stays a backslash.
    if (literal.size() >= 2 && (literal.front() == '\'' || literal.front() == '"'))
        return PyUnicode_FromStringAndSize(literal.data() + 1, Py_ssize_t(literal.size() - 2));
    std::string s(literal);
    // A dot or an exponent letter makes the number a float: 0.5 and 1e3 are floats, 10 is an int.
    // The word literals must be tested earlier, since True and False contain an e and would end up
    // in stod.
    if (s.find_first_of(".eE") != std::string::npos) return PyFloat_FromDouble(std::stod(s));
    return PyLong_FromString(s.c_str(), nullptr, 10);
}

}  // namespace

Signature parse_signature(std::string_view text, std::string_view owner) {
    Signature sig;
    size_t open = text.find('(');
    std::string_view name = text.substr(0, open);
    // The name is the one error messages show. With owner Hand, the text Hand() gives Hand.__new__
    // and count(...) gives Hand.count; without an owner the bare function name is used.
    if (owner.empty()) sig.name = name;
    else sig.name = std::string(owner) + "." + (name == owner ? std::string("__new__") : std::string(name));
    bool keyword_only = false;
    for_each_parameter(text, [&](std::string_view param, std::string_view literal, bool has_default) {
        // The star is a marker, not a parameter, so it gets no slot. For f(a, *, b=1) positional
        // becomes 1 while count() ends at 2, which makes b keyword-only.
        if (param == "*") {
            keyword_only = true;
            sig.positional = sig.count();
            return;
        }
        sig.params.emplace_back(param);
        // A null default marks a required parameter; bind_arguments relies on this. Names and
        // defaults are pushed together so that one index serves both.
        sig.defaults.push_back(has_default ? default_object(literal) : nullptr);
    });
    if (!keyword_only) sig.positional = sig.count();
    return sig;
}

// ---------------------------------------------------------------------------
// Binding arguments to parameters, with the interpreter's messages.

namespace {

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'": the interpreter's list form.
std::string quoted_list(const std::vector<const char*>& names) {
    std::string s;
    size_t n = names.size();
    for (size_t i = 0; i < n; ++i) {
        // Two names are joined by a plain and, without a comma; from three names on, the last
        // separator is a comma followed by and.
        if (i > 0) s += (n == 2) ? " and " : (i == n - 1 ? ", and " : ", ");
        s += '\'';
        s += names[i];
        s += '\'';
    }
    return s;
}

bool raise_missing(const Signature& sig, const std::vector<const char*>& names, bool keyword_only) {
    std::string list = quoted_list(names);
    PyErr_Format(PyExc_TypeError, "%s() missing %d required %s argument%s: %s", sig.name.c_str(), int(names.size()),
                 keyword_only ? "keyword-only" : "positional", names.size() == 1 ? "" : "s", list.c_str());
    return false;
}

// `kwonly_given`: keyword-only arguments that were passed, which the
// interpreter's message counts too.
bool raise_too_many(const Signature& sig, Py_ssize_t given, int kwonly_given) {
    int most = sig.positional;
    // Counts the leading parameters without a default. With two required and one defaulted, least
    // is 2 and most is 3, so the message says from 2 to 3.
    int least = 0;
    while (least < most && !sig.defaults[size_t(least)]) ++least;
    std::string takes = least == most ? std::to_string(most) : "from " + std::to_string(least) + " to " + std::to_string(most);
    std::string kwonly;
    // When keyword-only arguments were passed, the message repeats the noun after the given count,
    // as in 3 positional arguments (and 1 keyword-only argument) were given.
    if (kwonly_given)
        kwonly = std::string(" positional argument") + (given != 1 ? "s" : "") + " (and " + std::to_string(kwonly_given) +
                 " keyword-only argument" + (kwonly_given != 1 ? "s" : "") + ")";
    PyErr_Format(PyExc_TypeError, "%s() takes %s positional argument%s but %zd%s %s given", sig.name.c_str(),
                 takes.c_str(), least == most && most == 1 ? "" : "s", given, kwonly.c_str(),
                 given == 1 && !kwonly_given ? "was" : "were");
    return false;
}

}  // namespace

bool bind_arguments(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    PyObject** slots) {
    // Keywords are checked before the count of positional arguments, as the
    // interpreter checks them.
    const int n = sig.count();
    // Slots hold borrowed references to the caller's arguments. Every slot is written, because
    // null is what later steps read as not given. Surplus positional arguments are left out here
    // and reported further down.
    for (int i = 0; i < n; ++i) slots[i] = i < nargs && i < sig.positional ? args[i] : nullptr;

    if (kwnames) {
        Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
        for (Py_ssize_t k = 0; k < nkw; ++k) {
            PyObject* key = PyTuple_GET_ITEM(kwnames, k);
            Py_ssize_t len;
            // Null means the key has no UTF-8 form, for example because of a lone surrogate; the
            // exception is already set.
            const char* kname = PyUnicode_AsUTF8AndSize(key, &len);
            if (!kname) return false;
            int found = -1;
            for (int i = 0; i < n; ++i)
                if (sig.params[size_t(i)].size() == size_t(len) &&
                    std::memcmp(sig.params[size_t(i)].data(), kname, size_t(len)) == 0) {
                    found = i;
                    break;
                }
            if (found < 0) {
                PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", sig.name.c_str(), key);
                return false;
            }
            // A filled slot means the parameter was already given, by position or by an earlier
            // keyword.
            if (slots[found]) {
                PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", sig.name.c_str(),
                             sig.params[size_t(found)].c_str());
                return false;
            }
            // In the vectorcall layout keyword values follow the positional ones. For f(1, b=2),
            // nargs is 1 and the value of b is args[1].
            slots[found] = args[nargs + k];
        }
    }

    if (nargs > sig.positional) {
        int kwonly_given = 0;
        for (int i = sig.positional; i < n; ++i) kwonly_given += slots[i] != nullptr;
        return raise_too_many(sig, nargs, kwonly_given);
    }

    // All missing names are gathered before raising, so one message lists them all. Positional
    // ones are reported first, and keyword-only ones only when no positional one is missing.
    std::vector<const char*> missing;
    for (int i = 0; i < sig.positional; ++i)
        if (!slots[i] && !sig.defaults[size_t(i)]) missing.push_back(sig.params[size_t(i)].c_str());
    if (!missing.empty()) return raise_missing(sig, missing, false);
    for (int i = sig.positional; i < n; ++i)
        if (!slots[i] && !sig.defaults[size_t(i)]) missing.push_back(sig.params[size_t(i)].c_str());
    if (!missing.empty()) return raise_missing(sig, missing, true);
    // After the two checks, each slot still empty belongs to a parameter with a default. The
    // object is borrowed from the signature, which must therefore outlive the use of the slots.
    for (int i = 0; i < n; ++i)
        if (!slots[i]) slots[i] = sig.defaults[size_t(i)];
    return true;
}

// Must be called with an exception set. It takes that exception out, puts its text behind the
// argument name and raises the result as a TypeError; the old traceback is dropped.
void wrap_argument_type_error(const char* name) {
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    // PyErr_Fetch may hand back a value that is not yet an exception object, so it is normalized
    // before its text is taken.
    PyErr_NormalizeException(&type, &value, &tb);
    PyObject* msg = value ? PyObject_Str(value) : nullptr;
    if (msg) PyErr_Format(PyExc_TypeError, "argument '%s': %U", name, msg);
    else PyErr_Format(PyExc_TypeError, "argument '%s': invalid value", name);
    Py_XDECREF(msg);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(tb);
}

// Returns the part after the last dot, so zelkor.Hand and Hand both give Hand. The pointer leads
// into tp_name and is not a copy.
const char* type_name(PyTypeObject* type) {
    const char* dot = std::strrchr(type->tp_name, '.');
    return dot ? dot + 1 : type->tp_name;
}

void raise_cast_error(const char* name, PyObject* given, const char* expected) {
    PyErr_Format(PyExc_TypeError, "argument '%s': '%s' object cannot be cast as '%s'", name,
                 type_name(Py_TYPE(given)), expected);
}

// ---------------------------------------------------------------------------
// Converters.

bool Arg<std::string_view>::convert(PyObject* o, const char* name, std::string_view& out) {
    if (!PyUnicode_Check(o)) {
        PyErr_Format(PyExc_TypeError, "argument '%s': '%s' object cannot be converted to 'PyString'", name,
                     type_name(Py_TYPE(o)));
        return false;
    }
    Py_ssize_t len;
    const char* s = PyUnicode_AsUTF8AndSize(o, &len);
    if (!s) return false;
    // The view points into the UTF-8 buffer cached in the str object, so it is valid only as long
    // as that object lives.
    out = std::string_view(s, size_t(len));
    return true;
}

bool Arg<StrObject>::convert(PyObject* o, const char* name, StrObject& out) {
    // Keeps a borrowed pointer beside the text, so that the callee can use the original Python
    // object as well.
    out.object = o;
    return Arg<std::string_view>::convert(o, name, out.text);
}

bool Arg<bool>::convert(PyObject* o, const char* name, bool& out) {
    // Only True and False pass; 0, 1 and other truthy objects are refused with a TypeError.
    if (!PyBool_Check(o)) {
        PyErr_Format(PyExc_TypeError, "argument '%s': '%s' object cannot be converted to 'PyBool'", name,
                     type_name(Py_TYPE(o)));
        return false;
    }
    out = o == Py_True;
    return true;
}

bool Arg<double>::convert(PyObject* o, const char* name, double& out) {
    double v = PyFloat_AsDouble(o);
    // -1.0 is both a valid number and the error result, so only a pending exception tells them
    // apart. Only a TypeError gets the argument name; other errors, such as the OverflowError for
    // an int too large for a double, keep their own text.
    if (v == -1.0 && PyErr_Occurred()) {
        if (PyErr_ExceptionMatches(PyExc_TypeError)) wrap_argument_type_error(name);
        return false;
    }
    out = v;
    return true;
}

// Accepts bytes in two ways. A one-dimensional buffer of unsigned bytes is held in view_ without
// copying; other sequences are converted item by item into copied_, where a value outside 0 to 255
// raises OverflowError. A str is refused although it is a sequence.
bool ByteInput::read(PyObject* o, const char* name) {
    if (!PyUnicode_Check(o) && PyObject_CheckBuffer(o)) {
        if (PyObject_GetBuffer(o, &view_, PyBUF_FORMAT | PyBUF_C_CONTIGUOUS) == 0) {
            held_ = true;
            const char* f = view_.format;
            // A missing format means unsigned bytes by the buffer protocol. An array of signed or
            // 16-bit items fails this test and goes through the item loop, so its values are
            // converted rather than its raw memory.
            if (view_.ndim == 1 && view_.itemsize == 1 && (!f || std::strcmp(f, "B") == 0)) return true;
            // Signed or wider items are values to convert one by one.
            PyBuffer_Release(&view_);
            held_ = false;
        } else {
            // An exporter that cannot give a contiguous view may still work as a sequence, so the
            // failure is cleared and the second way is tried.
            PyErr_Clear();
        }
    }
    if (PyUnicode_Check(o) || !PySequence_Check(o)) {
        PyErr_Format(PyExc_TypeError, "argument '%s': '%s' object cannot be converted to 'Sequence'", name,
                     type_name(Py_TYPE(o)));
        return false;
    }
    Ref items(PySequence_Fast(o, ""));
    if (!items) return false;
    Py_ssize_t n = PySequence_Fast_GET_SIZE(items.get());
    PyObject** item = PySequence_Fast_ITEMS(items.get());
    copied_.resize(size_t(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        uint64_t v;
        if (!convert_int(item[i], name, false, 8, v)) return false;
        copied_[size_t(i)] = uint8_t(v);
    }
    return true;
}

// Converts to an integer of the given width, raising OverflowError instead of wrapping. Signed
// results are returned as their 64-bit two's complement pattern, so the caller casts out back to
// the signed type.
bool convert_int(PyObject* o, const char* name, bool is_signed, int bits, uint64_t& out) {
    Ref index;
    // Objects with __index__ are accepted too, which lets in integer-like types but not floats.
    // The Ref keeps the converted int alive while o points to it.
    if (!PyLong_Check(o)) {
        index = Ref(PyNumber_Index(o));
        if (!index) {
            if (PyErr_ExceptionMatches(PyExc_TypeError)) wrap_argument_type_error(name);
            return false;
        }
        o = index.get();
    }
    int overflow;
    long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (v == -1 && PyErr_Occurred()) return false;
    if (is_signed) {
        // For 8 bits the range is -128 to 127. The 64-bit case is separate because shifting 1LL by
        // 63 does not give a usable positive bound.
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
    // A positive overflow means at least 2^63, which may still fit 64 unsigned bits, so it is read
    // again as unsigned. From 2^64 on, that second read raises.
    if (overflow > 0) {
        u = PyLong_AsUnsignedLongLong(o);
        if (u == uint64_t(-1) && PyErr_Occurred()) return false;
    } else {
        u = uint64_t(v);
    }
    // Shifting a 64-bit value by 64 is undefined, hence the width test first. For 8 bits, 255 >> 8
    // is 0 and passes, while 256 >> 8 is 1 and is refused.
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
    // The limit is on the magnitude, and the negative side reaches one further: 2^127 against
    // 2^127 - 1.
    unsigned __int128 limit = neg ? (unsigned __int128)1 << 127 : ((unsigned __int128)1 << 127) - 1;
    unsigned __int128 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        unsigned d = unsigned(c - '0');
        // Tests before multiplying, so v never passes the limit. On a small scale, with limit 127,
        // v 12 and digit 8, (127 - 8) / 10 is 11 and 128 is refused; with limit 128 it is 12 and
        // 128 is accepted.
        if (v > (limit - d) / 10) return false;
        v = v * 10 + d;
    }
    // Subtracting 1 before the cast and again after the negation keeps 2^127 representable on the
    // way: 5 becomes -(4) - 1, which is -5.
    out = neg ? -(__int128)(v - 1) - 1 : (__int128)v;
    return true;
}

}  // namespace

// For an object that is not an int this returns empty without setting an exception, so callers
// must check the type first. In the other empty cases an exception is set.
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
    // True has the text True and fails here, so a bool is not taken as 1. The wording depends on
    // size: 10**30 parses and gets the range message below, 10**40 exceeds 128 bits and gets this
    // one.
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

bool Arg<AnyMove>::convert(PyObject* o, const char*, AnyMove& out) {
    if (is_instance<Move>(o)) {
        out.value = value_of<Move>(o);
        return true;
    }
    if (is_instance<Move32>(o)) {
        // Only the low 16 bits of a Move32 are kept; the upper half plays no part in the result.
        out.value = uint16_t(value_of<Move32>(o));
        return true;
    }
    if (PyLong_Check(o)) {
        auto v = extract_u16_int_arg(o, "move");
        if (v) out.value = *v;
        return v.has_value();
    }
    if (PyUnicode_Check(o)) {
        Py_ssize_t len;
        const char* s = PyUnicode_AsUTF8AndSize(o, &len);
        if (!s) return false;
        if (auto m = move_from_usi(std::string_view(s, size_t(len)))) {
            out.value = uint16_t(*m);
            return true;
        }
        raise_value_error("move must be valid USI move when passed as str");
        return false;
    }
    raise_type_error("move must be Move, Move32, int, or USI str");
    return false;
}

bool Arg<AnyResult>::convert(PyObject* o, const char*, AnyResult& out) {
    if (is_instance<GameResult>(o)) {
        out.value = uint8_t(value_of<GameResult>(o));
        return true;
    }
    if (PyLong_Check(o)) {
        int overflow;
        long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
        if (v == -1 && PyErr_Occurred()) return false;
        // A number in 0..255 that stands for no result raises ValueError, whereas a negative one
        // or one above 255 falls through to the TypeError at the end.
        if (!overflow && v >= 0 && v <= 0xFF) {
            if (auto r = game_result_from_value(uint32_t(v))) {
                out.value = uint8_t(*r);
                return true;
            }
            raise_value_error("invalid GameResult value");
            return false;
        }
    } else if (PyUnicode_Check(o)) {
        Py_ssize_t len;
        const char* s = PyUnicode_AsUTF8AndSize(o, &len);
        if (!s) return false;
        std::string_view name(s, size_t(len));
        if (auto r = game_result_from_str(name)) {
            out.value = uint8_t(*r);
            return true;
        }
        raise_value_error("invalid GameResult name: " + std::string(name));
        return false;
    }
    raise_type_error("result must be GameResult, int, or str");
    return false;
}

// ---------------------------------------------------------------------------
// Results and errors.

PyObject* raise_value_error(std::string_view message) {
    // Builds a str object because a string_view need not end in NUL, and so that percent signs in
    // the message are not read as format codes.
    PyObject* m = text(message);
    if (m) {
        PyErr_SetObject(PyExc_ValueError, m);
        Py_DECREF(m);
    }
    return nullptr;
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

PyObject* raise_type_error(const char* message) {
    PyErr_SetString(PyExc_TypeError, message);
    return nullptr;
}

void report_foreign_release(PyTypeObject* type) {
    // Objects can be released while another exception is in flight, and the calls below would
    // overwrite and clear it.
    PendingException pending;
    PyErr_Format(PyExc_RuntimeError,
                 "%s released on a thread other than the one that created it; its position is not freed",
                 type_name(type));
    // The object is past its last reference: the hook must not take a new
    // one, or releasing that would run the deallocator again.
    PyErr_WriteUnraisable(reinterpret_cast<PyObject*>(type));
}

// Python passes a null value to a setter for a del statement. True means the deletion was refused
// and the setter must return its failure code.
bool reject_delete(PyObject* value) {
    if (value) return false;
    PyErr_SetString(PyExc_AttributeError, "can't delete attribute");
    return true;
}

// Adapts a call made with a tuple and a dict to the vectorcall layout: positional values first,
// then keyword values, with their names in a separate tuple.
PyObject* call_with_tuple(vectorcallfunc f, PyObject* callable, PyObject* args, PyObject* kwargs) {
    Py_ssize_t nargs = PyTuple_GET_SIZE(args);
    Py_ssize_t nkw = kwargs ? PyDict_GET_SIZE(kwargs) : 0;
    // Without keywords the tuple's own item array already has the right layout, so nothing is
    // copied.
    if (nkw == 0) return f(callable, &PyTuple_GET_ITEM(args, 0), size_t(nargs), nullptr);
    Ref kwnames(PyTuple_New(nkw));
    if (!kwnames) return nullptr;
    std::vector<PyObject*> stack(size_t(nargs + nkw));
    for (Py_ssize_t i = 0; i < nargs; ++i) stack[size_t(i)] = PyTuple_GET_ITEM(args, i);
    Py_ssize_t pos = 0, k = 0;
    PyObject *key, *value;
    while (PyDict_Next(kwargs, &pos, &key, &value)) {
        // The tuple takes over a reference, so the borrowed key needs a new one. Name k and value
        // nargs + k are filled in the same turn, which keeps each name matched to its value.
        PyTuple_SET_ITEM(kwnames.get(), k, Py_NewRef(key));
        stack[size_t(nargs + k)] = value;
        ++k;
    }
    return f(callable, stack.data(), size_t(nargs), kwnames.get());
}

// ---------------------------------------------------------------------------
// Comparison families.

PyObject* compare_values(PyObject* self, PyObject* other, int op, PyTypeObject* type, uint64_t self_value,
                         const uint64_t* other_same_class, const Family& family) {
    // NotImplemented lets Python try the other operand instead of failing at once.
    if (!PyObject_TypeCheck(self, type)) Py_RETURN_NOTIMPLEMENTED;
    uint64_t other_value = 0;
    bool readable = false;
    if (other_same_class) {
        other_value = *other_same_class;
        readable = true;
    } else if (family.int_bits > 0 && PyLong_Check(other)) {
        const int bits = family.int_bits;
        int overflow;
        long long v = PyLong_AsLongLongAndOverflow(other, &overflow);
        if (v == -1 && PyErr_Occurred()) return nullptr;
        if (!overflow) {
            if (family.int_signed) {
                readable = v >= -(1LL << (bits - 1)) && v < (1LL << (bits - 1));
                // Cuts a negative number to the family's width, so that it matches a stored value
                // of that width: with 8 bits, -1 becomes 255.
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
    case Py_EQ: return to_python(self_value == other_value);
    case Py_NE: return to_python(self_value != other_value);
    default:
        if (family.order == OrderMessage::COMPARISON_ONLY) return raise_type_error("comparison only supports == and !=");
        PyErr_Format(PyExc_TypeError, "%s only supports == and !=", type_name(type));
        return nullptr;
    }
}

// Another type is simply unequal here, so == gives False and != gives True, while ordering raises
// TypeError in either case.
PyObject* compare_contents(bool same_type, bool equal, int op, PyTypeObject* type) {
    switch (op) {
    case Py_EQ: return to_python(same_type && equal);
    case Py_NE: return to_python(!(same_type && equal));
    default: PyErr_Format(PyExc_TypeError, "%s only supports == and !=", type_name(type)); return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Types and the module.

PyTypeObject* create_type(const ClassDef& def, Py_ssize_t basicsize, destructor dealloc,
                          const PyType_Slot* family_slots) {
    // Both slot tables must fit beside the entries added here. Dealloc, methods, getset, tp_new,
    // tp_doc and the closing entry take up to 6 of the 32, which leaves 26.
    PyType_Slot slots[32];
    int n = 0;
    slots[n++] = {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)};
    for (const PyType_Slot* s = family_slots; s && s->slot; ++s) slots[n++] = *s;
    for (const PyType_Slot* s = def.slots; s && s->slot; ++s) slots[n++] = *s;
    if (def.methods) slots[n++] = {Py_tp_methods, def.methods};
    if (def.getset) slots[n++] = {Py_tp_getset, def.getset};
    if (def.constructor.tp_new) {
        slots[n++] = {Py_tp_new, reinterpret_cast<void*>(def.constructor.tp_new)};
        slots[n++] = {Py_tp_doc, const_cast<char*>(def.constructor.doc)};
    }
    slots[n] = {0, nullptr};
    unsigned flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE;
    // Without this flag the type would inherit object's constructor, and Python code could make
    // instances whose C++ value was never set up.
    if (!def.constructor.tp_new) flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
    // The dotted name gives __module__, so that the repr reads
    // <class 'zelkor.Color'>; the type's own name is then made bare, as the
    // interpreter's messages show it ("cannot create 'Svg' instances").
    std::string qualified = std::string("zelkor.") + def.name;
    PyType_Spec spec{qualified.c_str(), int(basicsize), 0, flags, slots};
    auto* type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
    if (!type) return nullptr;
    // The pointer is stored, not the text, so def.name must live as long as the type; a string
    // literal does.
    type->tp_name = def.name;
    type->tp_vectorcall = def.constructor.vectorcall;
    // tp_doc keeps the signature text from which Python derives __text_signature__, while the None
    // placed in the dict is what reading __doc__ shows.
    if (def.constructor.doc && !add_class_attr(type, "__doc__", Py_NewRef(Py_None))) {
        Py_DECREF(type);
        return nullptr;
    }
    return type;
}

// Takes over the reference to value, on failure too. A null value is allowed and returns false, so
// the result of a failing constructor can be passed in directly.
bool add_class_attr(PyTypeObject* type, const char* name, PyObject* value) {
    if (!value) return false;
    // Writes to the type's dict directly, since an immutable type refuses ordinary attribute
    // assignment.
    int rc = PyDict_SetItemString(type->tp_dict, name, value);
    Py_DECREF(value);
    // Attribute lookups are cached per type; without this call a lookup made earlier could go on
    // giving its old answer.
    PyType_Modified(type);
    return rc == 0;
}

namespace {

// A descriptor whose every read makes a new object.
struct FreshAttribute {
    PyObject_HEAD
    PyObject* (*make)();
};

PyObject* fresh_get(PyObject* self, PyObject*, PyObject*) { return reinterpret_cast<FreshAttribute*>(self)->make(); }

void fresh_dealloc(PyObject* self) {
    // The type is read before the memory is freed, and released last, because an instance of a
    // heap type holds a reference to its type.
    PyTypeObject* type = Py_TYPE(self);
    PyObject_Free(self);
    Py_DECREF(type);
}

PyTypeObject* fresh_attribute_type() {
    // Built on first use and then shared by all fresh attributes, whichever class they belong to.
    static PyTypeObject* type = [] {
        static PyType_Slot slots[] = {
            {Py_tp_descr_get, reinterpret_cast<void*>(fresh_get)},
            {Py_tp_dealloc, reinterpret_cast<void*>(fresh_dealloc)},
            {0, nullptr},
        };
        static PyType_Spec spec{"zelkor._FreshAttribute", sizeof(FreshAttribute), 0,
                                Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION,
                                slots};
        return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
    }();
    return type;
}

}  // namespace

bool add_fresh_class_attr(PyTypeObject* type, const char* name, PyObject* (*make)()) {
    PyTypeObject* descriptor_type = fresh_attribute_type();
    if (!descriptor_type) return false;
    auto* d = static_cast<FreshAttribute*>(PyObject_Malloc(sizeof(FreshAttribute)));
    if (!d) {
        PyErr_NoMemory();
        return false;
    }
    PyObject_Init(reinterpret_cast<PyObject*>(d), descriptor_type);
    // Set before the descriptor enters the class dict, since any read from then on calls it. The
    // reference from PyObject_Init passes to add_class_attr.
    d->make = make;
    return add_class_attr(type, name, reinterpret_cast<PyObject*>(d));
}

bool add_to_module(PyObject* module, const char* name, PyObject* object) {
    // Takes ownership first, so that object is released on every way out. On success the module
    // holds a reference of its own.
    Ref owned(object);
    if (!object) return false;
    PyObject* all = PyObject_GetAttrString(module, "__all__");
    if (!all) {
        // The first name added finds no __all__, which is not an error here: the AttributeError is
        // cleared and an empty list is installed.
        PyErr_Clear();
        all = PyList_New(0);
        if (!all || PyModule_AddObjectRef(module, "__all__", all) < 0) {
            Py_XDECREF(all);
            return false;
        }
    }
    // Both ways of getting the list leave one owned reference, because PyModule_AddObjectRef does
    // not take it over.
    Ref all_ref(all);
    Ref key(PyUnicode_FromString(name));
    return key && PyList_Append(all, key.get()) == 0 && PyModule_AddObjectRef(module, name, object) == 0;
}

}  // namespace zelkor::py
