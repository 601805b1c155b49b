#pragma once
// Arguments: a callable's text signature ("push_move($self, move)") says
// which parameters it has, which are keyword-only and what each defaults to;
// the C++ type of the parameter says how its argument is converted. Missing,
// surplus and duplicated arguments raise the interpreter's own messages.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "class_layer.h"

namespace zelkor::py {

// A string literal usable as a template argument.
template <size_t N>
struct Text {
    char chars[N];
    constexpr Text(const char (&s)[N]) { std::copy_n(s, N, chars); }
    constexpr std::string_view view() const { return {chars, N - 1}; }
};

// The text signature block a callable's __doc__ carries: the signature and
// the interpreter's separator line. (Plain loops: the sanitizer builds
// cannot evaluate string_view searches at compile time.)
template <Text S>
struct SignatureDoc {
    static constexpr size_t LENGTH = sizeof(S.chars) - 1;
    static constexpr auto make() {
        constexpr char TAIL[] = "\n--\n\n";
        std::array<char, LENGTH + sizeof(TAIL)> doc{};
        for (size_t i = 0; i < LENGTH; ++i) doc[i] = S.chars[i];
        for (size_t i = 0; i < sizeof(TAIL); ++i) doc[LENGTH + i] = TAIL[i];
        return doc;
    }
    static constexpr auto DOC = make();
    static constexpr const char* text() { return DOC.data(); }
};

// The name before the parameter list: "push_move" of "push_move($self, move)".
template <Text S>
struct CallableName {
    static constexpr auto make() {
        std::array<char, sizeof(S.chars)> name{};
        for (size_t i = 0; S.chars[i] != '(' && S.chars[i] != '\0'; ++i) name[i] = S.chars[i];
        return name;
    }
    static constexpr auto NAME = make();
    static constexpr const char* text() { return NAME.data(); }
};

// Calls f(name, default literal, has default) for each parameter of a text
// signature "name($self, a, b=1, /, *, c=None)" in order, the keyword-only
// marker coming as the name "*". The one reading of a signature, at compile
// time and at run time alike. (Plain loops, as above.)
template <class F>
constexpr void for_each_parameter(std::string_view text, F&& f) {
    size_t open = 0, close = 0;
    while (open < text.size() && text[open] != '(') ++open;
    for (size_t i = open; i < text.size(); ++i)
        if (text[i] == ')') close = i;
    auto trimmed = [&](size_t a, size_t b) {
        while (a < b && text[a] == ' ') ++a;
        while (b > a && text[b - 1] == ' ') --b;
        return std::string_view(text.data() + a, b - a);
    };
    for (size_t begin = open + 1; begin < close;) {
        size_t end = begin;
        while (end < close && text[end] != ',') ++end;
        size_t eq = begin;
        while (eq < end && text[eq] != '=') ++eq;
        std::string_view name = trimmed(begin, eq);
        std::string_view literal = eq < end ? trimmed(eq + 1, end) : std::string_view();
        begin = end + 1;
        if (name.empty() || name[0] == '$' || (name.size() == 1 && name[0] == '/')) continue;
        f(name, literal, eq < end);
    }
}

// The parameters of a text signature, read at compile time: the common call,
// with every argument by position, then needs neither the parsed Signature
// nor its guard, and a converter's message takes its parameter name from a
// constant.
template <Text S>
struct ParamList {
    static constexpr size_t LENGTH = sizeof(S.chars);
    struct Parsed {
        std::array<char, LENGTH> names{};  // each name followed by a NUL
        std::array<size_t, LENGTH> starts{};
        int count = 0;
        bool keyword_only = false;
    };
    static constexpr Parsed parse() {
        Parsed p;
        size_t out = 0;
        for_each_parameter(S.view(), [&](std::string_view name, std::string_view, bool) {
            if (name.size() == 1 && name[0] == '*') {
                p.keyword_only = true;
                return;
            }
            p.starts[size_t(p.count++)] = out;
            for (char c : name) p.names[out++] = c;
            p.names[out++] = '\0';
        });
        return p;
    }
    static constexpr Parsed PARSED = parse();
    // The parameter count when none is keyword-only, else -1.
    static constexpr int ALL_BY_POSITION = PARSED.keyword_only ? -1 : PARSED.count;
    static constexpr const char* name(size_t i) { return PARSED.names.data() + PARSED.starts[i]; }
};

struct Signature {
    std::string name;  // as messages show it: "Board.push_move", "to_move"
    std::vector<std::string> params;
    std::vector<PyObject*> defaults;  // one per parameter, nullptr when required; owned for the process
    int positional = 0;               // the parameters before `*`

    int count() const { return int(params.size()); }
};

// Parses a text signature once; `owner` is the class name ("" for module
// functions). A constructor's signature names the class itself, and its
// messages say "{Class}.__new__".
Signature parse_signature(std::string_view text, std::string_view owner);

// Fills `slots` with the argument of each parameter, or its default. Raises
// the interpreter's TypeErrors.
bool bind_arguments(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    PyObject** slots);

// "argument '{name}': {message}" around a TypeError raised by a conversion.
void wrap_argument_type_error(const char* name);
void raise_cast_error(const char* name, PyObject* given, const char* expected);

// ---------------------------------------------------------------------------
// Converters. Arg<T>::convert reads one argument into a T; the primary
// template takes an instance of the class wrapping T.

template <class T>
struct Arg {
    static bool convert(PyObject* o, const char* name, T& out) {
        if (!is_instance<T>(o)) {
            raise_cast_error(name, o, type_name(type_object<T>));
            return false;
        }
        out = value_of<T>(o);
        return true;
    }
};

bool convert_int(PyObject* o, const char* name, bool is_signed, int bits, uint64_t& out);

// A plain integer of T's width: TypeError for a non-integer (wrapped),
// OverflowError outside the width.
template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Arg<T> {
    static bool convert(PyObject* o, const char* name, T& out) {
        uint64_t v;
        if (!convert_int(o, name, std::is_signed_v<T>, int(sizeof(T) * 8), v)) return false;
        out = T(v);
        return true;
    }
};

// None or a T.
template <class T>
struct Arg<std::optional<T>> {
    static bool convert(PyObject* o, const char* name, std::optional<T>& out) {
        if (o == Py_None) {
            out.reset();
            return true;
        }
        T v{};
        if (!Arg<T>::convert(o, name, v)) return false;
        out = std::move(v);
        return true;
    }
};

// Any object, taken as it is (borrowed for the call).
template <>
struct Arg<PyObject*> {
    static bool convert(PyObject* o, const char*, PyObject*& out) {
        out = o;
        return true;
    }
};

template <>
struct Arg<bool> {
    static bool convert(PyObject* o, const char* name, bool& out);
};

// A float, or anything with __float__ or __index__.
template <>
struct Arg<double> {
    static bool convert(PyObject* o, const char* name, double& out);
};

// A str only; the view lives as long as the argument.
template <>
struct Arg<std::string_view> {
    static bool convert(PyObject* o, const char* name, std::string_view& out);
};

// A str, with the object itself for callers that need Unicode-aware work.
struct StrObject {
    std::string_view text;
    PyObject* object = nullptr;
};
template <>
struct Arg<StrObject> {
    static bool convert(PyObject* o, const char* name, StrObject& out);
};

// A move in any form: Move, Move32 (its low 16 bits), an int (the unsigned
// 16-bit rule) or USI text. No check of legality or encodability.
struct AnyMove {
    uint16_t value = 0;
};
template <>
struct Arg<AnyMove> {
    static bool convert(PyObject* o, const char* name, AnyMove& out);
};

// A game result: GameResult, one of its values, or a member name.
struct AnyResult {
    uint8_t value = 0;
};
template <>
struct Arg<AnyResult> {
    static bool convert(PyObject* o, const char* name, AnyResult& out);
};

// A sequence of byte values: read in place when the object lends a flat
// buffer of unsigned bytes (bytes, bytearray, memoryview, array('B'), a numpy
// uint8 array), else item by item from a sequence of ints 0..255. A str is
// text, not bytes, and is refused.
class ByteInput {
public:
    ByteInput() = default;
    ByteInput(const ByteInput&) = delete;
    ByteInput& operator=(const ByteInput&) = delete;
    ~ByteInput() {
        if (held_) PyBuffer_Release(&view_);
    }
    bool read(PyObject* o, const char* name);
    std::span<const uint8_t> bytes() const {
        if (held_) return {static_cast<const uint8_t*>(view_.buf), size_t(view_.len)};
        return copied_;
    }

private:
    Py_buffer view_{};
    bool held_ = false;
    std::vector<uint8_t> copied_;
};

template <>
struct Arg<ByteInput> {
    static bool convert(PyObject* o, const char* name, ByteInput& out) { return out.read(o, name); }
};

// An object of T's class used in place for the length of the call, under a
// shared borrow to read it (Shared<T>) or an exclusive one to change it
// (Exclusive<T>); a Board is also checked for its thread: for arguments too
// large to copy (a Board, a GameRecord) or that must be seen as they are.
template <class T, bool IsExclusive>
class InPlace {
public:
    InPlace() = default;
    InPlace(const InPlace&) = delete;
    InPlace& operator=(const InPlace&) = delete;
    ~InPlace() {
        if (o_) object_of<T>(o_)->borrow -= STEP;
    }
    bool acquire(PyObject* o) {
        if (!may_use<T>(o, IsExclusive)) return false;
        o_ = o;
        object_of<T>(o)->borrow += STEP;
        return true;
    }
    std::conditional_t<IsExclusive, T&, const T&> get() const { return value_of<T>(o_); }
    auto* operator->() const { return &get(); }
    PyObject* object() const { return o_; }

private:
    static constexpr int32_t STEP = IsExclusive ? -1 : 1;
    PyObject* o_ = nullptr;
};

template <class T>
using Shared = InPlace<T, false>;
template <class T>
using Exclusive = InPlace<T, true>;

template <class T, bool IsExclusive>
struct Arg<InPlace<T, IsExclusive>> {
    static bool convert(PyObject* o, const char* name, InPlace<T, IsExclusive>& out) {
        if (!is_instance<T>(o)) {
            raise_cast_error(name, o, type_name(type_object<T>));
            return false;
        }
        return out.acquire(o);
    }
};

using BoardView = Shared<Position>;

// The unsigned-16 rule for loosely typed integer arguments: nullopt with no
// error set when `o` is no int; nullopt with ValueError when it is one that
// does not fit.
std::optional<uint16_t> extract_u16_int_arg(PyObject* o, const char* name);

// Converts the slots, one per parameter of S in order, into `outs`.
template <Text S, class... A, size_t... I>
bool convert_slots(PyObject* const* slots, std::index_sequence<I...>, A&... outs) {
    return (Arg<A>::convert(slots[I], ParamList<S>::name(I), outs) && ...);
}

// The common call passes every argument by position: nothing to bind, and
// the conversions are inlined into the wrapper.
template <Text S>
[[gnu::always_inline]] inline bool all_by_position(Py_ssize_t nargs, PyObject* kwnames) {
    return !kwnames && nargs == ParamList<S>::ALL_BY_POSITION;
}

// Any other call binds its arguments by the parsed signature first.
template <Text S, class... A>
[[gnu::noinline]] bool bind_and_convert(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                      A&... outs) {
    PyObject* slots[sizeof...(A) + 1];
    if (!bind_arguments(sig, args, nargs, kwnames, slots)) return false;
    return convert_slots<S>(slots, std::index_sequence_for<A...>{}, outs...);
}

}  // namespace zelkor::py
