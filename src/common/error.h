#pragma once
// Every error the core reports has one shape: a kind from its area's enum and
// the few arguments its message needs. An area describes its kinds once, in a
// table of display and debug templates whose "{}" marks take the arguments in
// order; one formatter renders either form:
//
//   enum class BookErrorKind : uint8_t { IO, UNEXPECTED_EOF };
//   inline constexpr ErrorText BOOK_ERROR_TEXTS[] = {
//       {"io error: {}", "Io({})"},
//       {"unexpected eof", "UnexpectedEof"},
//   };
//   constexpr ErrorText error_text(BookErrorKind k) { return BOOK_ERROR_TEXTS[size_t(k)]; }
//   using BookError = Error<BookErrorKind>;
//   return BookError(BookErrorKind::IO, strerror(errno));
//
// Operations that can fail return std::optional<SomeError> and leave their
// output untouched on failure. Errors are cold: building one may allocate.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace zelkor {

struct ErrorText {
    std::string_view display;
    std::string_view debug;
};

// One argument, as each form writes it: a number reads the same in both, a
// text is quoted in the debug form, a nested error renders in the form of
// its host.
struct ErrorArg {
    std::string display;
    std::string debug;

    ErrorArg() = default;
    ErrorArg(std::string_view text) : display(text), debug(quote(text)) {}
    ErrorArg(const char* text) : ErrorArg(std::string_view(text)) {}
    ErrorArg(const std::string& text) : ErrorArg(std::string_view(text)) {}
    template <class I>
        requires std::is_integral_v<I>
    ErrorArg(I n) : display(std::to_string(n)), debug(display) {}

    // The same bare word in both forms (an enumerator name such as Turn).
    static ErrorArg word(std::string_view w) { return raw(w, w); }
    static ErrorArg raw(std::string_view display, std::string_view debug) {
        ErrorArg a;
        a.display = display;
        a.debug = debug;
        return a;
    }

    // One character for a template that puts it between single quotes: the
    // debug form escapes a quote or backslash, as a character literal would.
    static ErrorArg character(std::string_view c) {
        std::string d;
        for (char ch : c) {
            if (ch == '\'' || ch == '\\') d += '\\';
            d += ch;
        }
        return raw(c, d);
    }

    bool operator==(const ErrorArg&) const = default;

    // Double quotes around the text, with quotes and backslashes escaped.
    static std::string quote(std::string_view s) {
        std::string r = "\"";
        for (char c : s) {
            if (c == '"' || c == '\\') r += '\\';
            r += c;
        }
        return r + '"';
    }
};

// Fills the "{}" marks of `pattern` with the arguments, in order; a mark
// beyond the last argument stays empty.
inline std::string format_error_text(std::string_view pattern, const ErrorArg* args, size_t n, bool debug) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            if (next < n) out += debug ? args[next].debug : args[next].display;
            ++next;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

template <class Kind>
struct Error {
    static constexpr size_t MAX_ARGS = 3;

    Kind kind;
    std::array<ErrorArg, MAX_ARGS> args{};

    template <class... A>
        requires(sizeof...(A) <= MAX_ARGS)
    explicit Error(Kind k, A&&... a) : kind(k), args{ErrorArg(std::forward<A>(a))...} {}

    bool operator==(const Error&) const = default;

    // error_text(Kind) is found next to the area's enum.
    std::string display() const { return format_error_text(error_text(kind).display, args.data(), MAX_ARGS, false); }
    std::string debug() const { return format_error_text(error_text(kind).debug, args.data(), MAX_ARGS, true); }
};

template <class Kind>
std::string to_string(const Error<Kind>& e) { return e.display(); }

// A nested error as the argument of another: each form of the host shows the
// same form of the guest.
template <class Kind>
ErrorArg nested(const Error<Kind>& e) { return ErrorArg::raw(e.display(), e.debug()); }

}  // namespace zelkor
