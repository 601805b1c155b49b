/*
 * Tests enlist themselves during static initialization: a TEST defines a Registrar whose
 * constructor appends to the shared registry, which the runner walks later. A failed check prints
 * to stderr and raises a shared counter, so a test's outcome shows as a change in that count.
 */
#pragma once

// A tiny in-house test harness: TEST registers a function, CHECK records a
// failure with its location and keeps going.
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace testing {

struct Case {
    const char* name;
    void (*fn)();
};

// The function-local static is built on first call, so registrars in different translation units
// can push whatever their initialization order.
inline std::vector<Case>& registry() {
    static std::vector<Case> cases;
    return cases;
}

inline int& failures() {
    static int n = 0;
    return n;
}

struct Registrar {
    Registrar(const char* name, void (*fn)()) { registry().push_back({name, fn}); }
};

template <typename A, typename B>
void check_eq(const A& a, const B& b, const char* ea, const char* eb, const char* file, int line) {
    if (a == b) return;
    std::ostringstream os;
    // Values are printed only if both types can be streamed; otherwise the message carries just
    // the expressions.
    if constexpr (requires(std::ostream& o) { o << a << b; }) os << " (" << a << " vs " << b << ")";
    std::fprintf(stderr, "%s:%d: CHECK_EQ(%s, %s) failed%s\n", file, line, ea, eb, os.str().c_str());
    ++failures();
}

}  // namespace testing

#define TEST(name)                                                  \
    static void name();                                             \
    static testing::Registrar name##_registrar(#name, name);        \
    static void name()

// The do/while makes the macro a single statement, usable in an unbraced if/else.
#define CHECK(cond)                                                                 \
    do {                                                                            \
        if (!(cond)) {                                                              \
            std::fprintf(stderr, "%s:%d: CHECK(%s) failed\n", __FILE__, __LINE__, #cond); \
            ++testing::failures();                                                  \
        }                                                                           \
    } while (0)

#define CHECK_EQ(a, b) testing::check_eq((a), (b), #a, #b, __FILE__, __LINE__)
