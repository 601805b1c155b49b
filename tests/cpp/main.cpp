/*
 * Runs the registered tests, narrowed to names containing the first argument if given, and exits 1
 * after any failed check.
 */
#include <cstdio>
#include <cstring>

#include "check.h"

int main(int argc, char** argv) {
    int run = 0;
    for (const auto& c : testing::registry()) {
        if (argc > 1 && !std::strstr(c.name, argv[1])) continue;
        // The count is cumulative; unchanged means this test passed.
        int before = testing::failures();
        c.fn();
        std::printf("%s %s\n", testing::failures() == before ? "ok  " : "FAIL", c.name);
        ++run;
    }
    std::printf("%d tests, %d failed checks\n", run, testing::failures());
    return testing::failures() ? 1 : 0;
}
