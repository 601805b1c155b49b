// Stands in for libFuzzer where the compiler has none: replays every file of
// the given directories through the harness, then feeds it random mutations
// of those files for a bounded time. The options it reads are libFuzzer's,
// so one command line serves both:
//   fuzz_x [-max_total_time=S] [-seed=N] [-artifact_prefix=DIR/] PATH...
// An input that aborts (a broken invariant, or a sanitizer report with
// abort_on_error) is written to the artifact prefix before the process dies.
#include <csignal>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" const char* __asan_default_options() { return "abort_on_error=1:detect_leaks=0"; }
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1:halt_on_error=1:print_stacktrace=1"; }

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Read by the abort handler, which may only make async-signal-safe calls.
const Bytes* current_input = nullptr;
char crash_path[4096];

void on_abort(int sig) {
    if (current_input && crash_path[0]) {
        int fd = open(crash_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            if (!current_input->empty()) (void)!write(fd, current_input->data(), current_input->size());
            close(fd);
            const char msg[] = "driver: crashing input written to ";
            (void)!write(2, msg, sizeof msg - 1);
            (void)!write(2, crash_path, strlen(crash_path));
            (void)!write(2, "\n", 1);
        }
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

void run(const Bytes& input) {
    current_input = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    current_input = nullptr;
}

Bytes read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Bytes the parsers care about, so that mutations reach past the first check.
constexpr std::string_view INTERESTING = "0123456789abcdefghiPLNSBRGKplnsbrgk+-*/ \tmovesfnartpw\xe3\x80\x80";

Bytes mutate(const std::vector<Bytes>& seeds, std::mt19937_64& rng) {
    auto pick = [&rng](size_t n) { return n ? size_t(rng() % n) : 0; };
    Bytes b = seeds[pick(seeds.size())];
    int steps = 1 + int(pick(4));
    for (int i = 0; i < steps; ++i) {
        uint8_t byte = rng() % 2 ? uint8_t(rng()) : uint8_t(INTERESTING[pick(INTERESTING.size())]);
        switch (pick(6)) {
        case 0: if (!b.empty()) b[pick(b.size())] ^= uint8_t(1u << pick(8)); break;
        case 1: if (!b.empty()) b[pick(b.size())] = byte; break;
        case 2: b.insert(b.begin() + pick(b.size() + 1), byte); break;
        case 3: if (!b.empty()) b.erase(b.begin() + pick(b.size())); break;
        case 4: {  // repeat a slice
            if (b.empty() || b.size() > 4096) break;
            size_t from = pick(b.size()), len = 1 + pick(b.size() - from);
            Bytes slice(b.begin() + from, b.begin() + from + len);
            b.insert(b.begin() + pick(b.size() + 1), slice.begin(), slice.end());
            break;
        }
        case 5: {  // splice in part of another seed
            const Bytes& o = seeds[pick(seeds.size())];
            if (o.empty()) break;
            size_t from = pick(o.size()), len = 1 + pick(o.size() - from);
            size_t at = pick(b.size() + 1);
            b.erase(b.begin() + at, b.begin() + std::min(b.size(), at + len));
            b.insert(b.begin() + at, o.begin() + from, o.begin() + from + len);
            break;
        }
        }
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 0;
    uint64_t seed = 1;
    std::string artifacts = "./";
    std::vector<fs::path> paths;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("-max_total_time=", 0) == 0) seconds = std::stod(a.substr(16));
        else if (a.rfind("-seed=", 0) == 0) seed = std::stoull(a.substr(6));
        else if (a.rfind("-artifact_prefix=", 0) == 0) artifacts = a.substr(17);
        else if (a[0] == '-') continue;  // other libFuzzer options mean nothing here
        else paths.emplace_back(a);
    }
    std::signal(SIGABRT, on_abort);
    std::snprintf(crash_path, sizeof crash_path, "%scrash-input", artifacts.c_str());

    std::vector<Bytes> seeds;
    for (const fs::path& p : paths) {
        if (fs::is_regular_file(p)) seeds.push_back(read_file(p));
        else if (fs::is_directory(p))
            for (const auto& e : fs::recursive_directory_iterator(p))
                if (e.is_regular_file()) seeds.push_back(read_file(e.path()));
    }
    for (const Bytes& s : seeds) run(s);
    std::printf("driver: replayed %zu inputs\n", seeds.size());

    if (seeds.empty()) seeds.emplace_back();
    std::mt19937_64 rng(seed);
    uint64_t runs = seeds.size();
    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    while (elapsed() < seconds) {
        for (int i = 0; i < 256; ++i) run(mutate(seeds, rng));
        runs += 256;
    }
    // The line libFuzzer prints with -print_final_stats=1, so one script
    // reads the count of either.
    std::printf("stat::number_of_executed_units: %llu\n", (unsigned long long)runs);
    std::printf("stat::total_time: %.0f\n", elapsed());
    return 0;
}
