#pragma once
// Methods, properties, constructors and module functions written as plain
// functions over core types. The wrapper binds the arguments by the text
// signature, converts each by its parameter type, takes self as the first
// parameter asks (a copy, a shared borrow for `const T&`, an exclusive one
// for `T&`, or the object itself as `PyObject*`), calls the function and
// converts what it returns:
//
//   PyObject* king_square(const Position& pos, Color c) { return box(pos.king_square(c)); }
//   using Methods = ClassMethods<Position>;
//   PyMethodDef BOARD_METHODS[] = {Methods::method<"king_square($self, color)", king_square>(), ..., {}};

#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "arguments.h"
#include "common/error.h"
#include "utf8_str.h"

namespace zelkor::py {

// ---------------------------------------------------------------------------
// Results.

inline PyObject* none() { Py_RETURN_NONE; }
inline PyObject* text(std::string_view s) { return str_from_utf8(s); }

// ---------------------------------------------------------------------------
// Python objects read by hand.

// The UTF-8 text of a str; false, with the error set, for one that has none
// (lone surrogates). `out` is a std::string or another buffer of chars.
template <class Buffer>
bool utf8_of(PyObject* str, Buffer& out) {
    Py_ssize_t len;
    const char* s = PyUnicode_AsUTF8AndSize(str, &len);
    if (!s) return false;
    out.assign(s, s + len);
    return true;
}

// An attribute of a module, imported on first use: a new reference, or
// nullptr with the error set. Callers keep it for the process.
inline PyObject* import_attr(const char* module, const char* name) {
    Ref m(PyImport_ImportModule(module));
    return m ? PyObject_GetAttrString(m.get(), name) : nullptr;
}

template <class R>
PyObject* to_python(R&& r) {
    using U = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<U, PyObject*>) return r;
    else if constexpr (std::is_same_v<U, bool>) return Py_NewRef(r ? Py_True : Py_False);
    else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) return PyLong_FromLongLong(r);
    else if constexpr (std::is_integral_v<U>) return PyLong_FromUnsignedLongLong(r);
    else if constexpr (std::is_floating_point_v<U>) return PyFloat_FromDouble(r);
    else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) return text(r);
    else if constexpr (requires { r.has_value(); *r; }) return r ? to_python(*std::forward<R>(r)) : none();
    else return box(std::forward<R>(r));
}

// A text in double quotes, with quotes, backslashes and control characters
// escaped, as reprs show their texts.
std::string quoted(std::string_view s);

// Core errors become exceptions here: ValueError with the display text,
// behind the entry point's fixed prefix when it has one.
PyObject* raise_value_error(std::string_view message);
PyObject* raise_type_error(const char* message);
// For converters and checks that answer bool: false once the error is set.
inline bool failed(PyObject*) { return false; }

template <class Kind>
PyObject* raise(const Error<Kind>& e, std::string_view prefix = {}) {
    return raise_value_error(prefix.empty() ? e.display() : std::string(prefix) + e.display());
}

// ---------------------------------------------------------------------------
// Calling a typed function.

template <class F>
struct FunctionOf;
template <class R, class... A>
struct FunctionOf<R (*)(A...)> {
    using Result = R;
    using Params = std::tuple<A...>;
};

// How self reaches the function's first parameter.
template <class P>
struct SelfParam {  // by value: a copy, no borrow
    using T = std::remove_cv_t<P>;
    template <class G>
    static PyObject* with(PyObject* self, G&& g) { return g(value_of<T>(self)); }
};
template <class T>
struct SelfParam<const T&> {
    template <class G>
    static PyObject* with(PyObject* self, G&& g) {
        Borrow<T, false> b(self);
        return b ? g(std::as_const(b.get())) : nullptr;
    }
};
template <class T>
struct SelfParam<T&> {
    template <class G>
    static PyObject* with(PyObject* self, G&& g) {
        Borrow<T, true> b(self);
        return b ? g(b.get()) : nullptr;
    }
};
template <>
struct SelfParam<PyObject*> {
    template <class G>
    static PyObject* with(PyObject* self, G&& g) { return g(self); }
};

template <auto F, class... A>
PyObject* invoke(A&&... a) {
    if constexpr (std::is_void_v<typename FunctionOf<decltype(F)>::Result>) {
        F(std::forward<A>(a)...);
        return none();
    } else {
        return to_python(F(std::forward<A>(a)...));
    }
}

// Binds and converts the arguments of F's parameters after the first `Skip`.
template <auto F, size_t Skip, class Params = typename FunctionOf<decltype(F)>::Params>
struct Converted;
template <auto F, size_t Skip, class... P>
struct Converted<F, Skip, std::tuple<P...>> {
    template <size_t... I>
    static auto tail_types(std::index_sequence<I...>) -> std::tuple<std::decay_t<std::tuple_element_t<Skip + I, std::tuple<P...>>>...>;
    using Values = decltype(tail_types(std::make_index_sequence<sizeof...(P) - Skip>{}));

    // The signature is parsed on first use, by the first call that binds.
    template <class Owner, Text S>
    static bool bind(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, Values& v) {
        static const Signature sig = parse_signature(S.view(), type_object<Owner> ? type_name(type_object<Owner>) : "");
        return std::apply([&](auto&... out) { return bind_and_convert<S>(sig, args, nargs, kwnames, out...); }, v);
    }

    template <class Owner, Text S>
    [[gnu::always_inline]] static bool parse(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, Values& v) {
        if (all_by_position<S>(nargs, kwnames)) [[likely]]
            return std::apply(
                [&](auto&... out) { return convert_slots<S>(args, std::make_index_sequence<sizeof...(out)>{}, out...); },
                v);
        if constexpr (std::is_trivially_copyable_v<Values>) {
            // Bound into a copy: the common call's values never have their
            // address taken, so they stay in registers.
            Values bound{};
            if (!bind<Owner, S>(args, nargs, kwnames, bound)) return false;
            v = bound;
            return true;
        } else {
            return bind<Owner, S>(args, nargs, kwnames, v);
        }
    }
};

// The owner of module functions: no class.
struct NoOwner {};

template <class Owner, Text S, auto F>
PyObject* method_call(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    using Params = typename FunctionOf<decltype(F)>::Params;
    using Self = std::tuple_element_t<0, Params>;
    typename Converted<F, 1>::Values values{};
    if (!Converted<F, 1>::template parse<Owner, S>(args, nargs, kwnames, values)) return nullptr;
    return SelfParam<Self>::with(self, [&](auto&& s) -> PyObject* {
        return std::apply([&](auto&... v) { return invoke<F>(s, v...); }, values);
    });
}

template <auto F>
PyObject* noargs_call(PyObject* self, PyObject*) {
    using Self = std::tuple_element_t<0, typename FunctionOf<decltype(F)>::Params>;
    return SelfParam<Self>::with(self, [&](auto&& s) -> PyObject* { return invoke<F>(s); });
}

template <class Owner, Text S, auto F>
PyObject* static_call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    typename Converted<F, 0>::Values values{};
    if (!Converted<F, 0>::template parse<Owner, S>(args, nargs, kwnames, values)) return nullptr;
    return std::apply([&](auto&... v) { return invoke<F>(v...); }, values);
}

template <class Owner, Text S, auto F>
PyObject* new_call(PyTypeObject*, PyObject* args, PyObject* kwargs);

template <class Owner, Text S, auto F>
PyObject* vectorcall_new(PyObject*, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
    return static_call<Owner, S, F>(nullptr, args, PyVectorcall_NARGS(nargsf), kwnames);
}

// The tuple-and-dict form of a call, as tp_new receives it, made fast-call.
PyObject* call_with_tuple(vectorcallfunc f, PyObject* callable, PyObject* args, PyObject* kwargs);

template <class Owner, Text S, auto F>
PyObject* new_call(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return call_with_tuple(vectorcall_new<Owner, S, F>, reinterpret_cast<PyObject*>(type), args, kwargs);
}

template <auto F>
PyObject* getter_call(PyObject* self, void*) { return noargs_call<F>(self, nullptr); }

template <auto F>
PyObject* unary_call(PyObject* self) { return noargs_call<F>(self, nullptr); }

// Setters reject deletion with "can't delete attribute".
bool reject_delete(PyObject* value);

template <Text Name, auto F>
int setter_call(PyObject* self, PyObject* value, void*) {
    if (reject_delete(value)) return -1;
    using Params = typename FunctionOf<decltype(F)>::Params;
    using Self = std::tuple_element_t<0, Params>;
    std::decay_t<std::tuple_element_t<1, Params>> v{};
    if (!Arg<decltype(v)>::convert(value, Name.chars, v)) return -1;
    PyObject* r = SelfParam<Self>::with(self, [&](auto&& s) -> PyObject* {
        if constexpr (std::is_void_v<typename FunctionOf<decltype(F)>::Result>) {
            F(s, v);
            return Py_None;
        } else {
            return F(s, v) ? Py_None : nullptr;
        }
    });
    return r ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Table entries.

template <class F>
inline PyCFunction as_cfunction(F f) { return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f)); }

template <class Owner>
struct ClassMethods {
    template <Text S, auto F>
    static PyMethodDef method() {
        if constexpr (std::tuple_size_v<typename FunctionOf<decltype(F)>::Params> == 1)
            return {CallableName<S>::text(), as_cfunction(noargs_call<F>), METH_NOARGS, SignatureDoc<S>::text()};
        else
            return {CallableName<S>::text(), as_cfunction(method_call<Owner, S, F>), METH_FASTCALL | METH_KEYWORDS,
                    SignatureDoc<S>::text()};
    }

    template <Text S, auto F>
    static PyMethodDef classmethod() {
        return {CallableName<S>::text(), as_cfunction(static_call<Owner, S, F>),
                METH_FASTCALL | METH_KEYWORDS | METH_CLASS, SignatureDoc<S>::text()};
    }

    template <Text S, auto F>
    static constexpr Constructor constructor() {
        return {SignatureDoc<S>::text(), new_call<Owner, S, F>, vectorcall_new<Owner, S, F>};
    }

    template <Text Name, auto Get>
    static constexpr PyGetSetDef getter() {
        return {Name.chars, getter_call<Get>, nullptr, nullptr, nullptr};
    }

    // ArgName is the argument name conversion errors show, when it is not
    // the attribute's own.
    template <Text Name, auto Get, auto Set, Text ArgName = Name>
    static constexpr PyGetSetDef property() {
        return {Name.chars, getter_call<Get>, setter_call<ArgName, Set>, nullptr, nullptr};
    }
};

// The length of a sized object: F gives a size_t.
template <auto F>
Py_ssize_t length_call(PyObject* self) {
    using Self = std::tuple_element_t<0, typename FunctionOf<decltype(F)>::Params>;
    Py_ssize_t n = -1;
    SelfParam<Self>::with(self, [&](auto&& s) -> PyObject* {
        n = Py_ssize_t(F(s));
        return Py_None;
    });
    return n;
}

// A type slot that takes only self (str, repr, ...).
template <int Slot, auto F>
PyType_Slot slot() { return {Slot, reinterpret_cast<void*>(unary_call<F>)}; }

template <Text S, auto F>
PyMethodDef function() {
    return {CallableName<S>::text(), as_cfunction(static_call<NoOwner, S, F>), METH_FASTCALL | METH_KEYWORDS,
            SignatureDoc<S>::text()};
}

// Adds module functions from a table.
template <size_t N>
bool add_functions(PyObject* module, PyMethodDef (&defs)[N]) {
    for (PyMethodDef& def : defs)
        if (!add_to_module(module, def.ml_name, PyCFunction_New(&def, nullptr))) return false;
    return true;
}

// Adds a private submodule holding the functions of a table; it stays out
// of the module's __all__.
template <size_t N>
bool add_submodule(PyObject* module, const char* name, PyMethodDef (&defs)[N]) {
    Ref sub(PyModule_New(name));
    return sub && add_functions(sub.get(), defs) && PyModule_AddObjectRef(module, name, sub.get()) == 0;
}

}  // namespace zelkor::py
