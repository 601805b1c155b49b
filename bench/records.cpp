// Times building, walking, copying and freeing game records, and measures
// the heap they hold.
//
//   records     ns per node and bytes per node for a 150-move game, a
//               100,000-move main line and a record with 10,000 variations
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "records/record.h"

// Every allocation of the program is counted, in the bytes malloc actually
// hands out, so "heap per node" includes size rounding.
static size_t live_bytes = 0;

void* operator new(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    live_bytes += malloc_usable_size(p);
    return p;
}
void operator delete(void* p) noexcept {
    if (p) live_bytes -= malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

using namespace zelkor;

namespace {

const std::string STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";

enum class Notes { NONE, TIME, EVAL, COMMENT };

std::vector<MoveRecord> moves_of(size_t n, Notes notes) {
    std::vector<MoveRecord> moves;
    moves.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        MoveRecord m(make_move(Square(i % 81), Square((i + 1) % 81)));
        if (notes == Notes::TIME) m.set_time_ms(uint32_t(i * 1000));
        if (notes == Notes::EVAL) m.set_eval(EngineScore::saturated(int64_t(i)));
        if (notes == Notes::COMMENT) m.set_comment("a comment of some length");
        moves.push_back(std::move(m));
    }
    return moves;
}

GameRecord main_line_record(size_t n, Notes notes) {
    return *GameRecord::from_main_line(STARTPOS, moves_of(n, notes), terminal_from_result(GameResult::BLACK_WIN));
}

// A main line of `plies` moves and `variations` two-move lines hung below
// its first hundred nodes.
GameRecord bushy_record(size_t plies, size_t variations) {
    GameRecord r = main_line_record(plies, Notes::NONE);
    std::vector<NodeId> main = r.main_line_ids();
    for (size_t i = 0; i < variations; ++i) r.add_variation_line(main[i % 100], moves_of(2, Notes::NONE));
    return r;
}

// Visits every node depth-first with an explicit stack, as the training and
// book walks do, and sums what a walk reads.
uint64_t walk_tree(const GameRecord& r) {
    uint64_t sum = 0;
    std::vector<NodeId> stack{GameRecord::root_node_id()};
    while (!stack.empty()) {
        NodeId n = stack.back();
        stack.pop_back();
        if (const MoveRecord* m = r.node_move(n)) sum += m->move() + m->time_ms().value_or(0);
        for (NodeId c : r.children(n)) stack.push_back(c);
    }
    return sum;
}

uint64_t walk_main_line(const GameRecord& r) {
    uint64_t sum = 0;
    for (NodeId id : r.main_line_ids()) sum += r.node_move(id)->move();
    return sum;
}

// Processor time, not wall time: the machines this runs on are shared.
double cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Best of several rounds of `timed`, each after an untimed `setup`.
template <typename Setup, typename Timed>
double best_seconds(Setup&& setup, Timed&& timed) {
    double best = 1e18;
    for (int round = 0; round < 5; ++round) {
        setup();
        double t0 = cpu_seconds();
        timed();
        best = std::min(best, cpu_seconds() - t0);
    }
    return best;
}

volatile uint64_t sink;

// Build covers making the MoveRecords and the record from them; free is the
// destruction of the records.
template <typename Make>
void bench(const char* name, int repeat, Make make) {
    size_t before = live_bytes;
    GameRecord sample = make();
    size_t nodes = sample.node_count();
    double bytes = double(live_bytes - before) / double(nodes);

    std::vector<GameRecord> records, copies;
    records.reserve(repeat);
    copies.reserve(repeat);
    auto none = [] {};
    auto fill = [&] {
        records.clear();
        for (int i = 0; i < repeat; ++i) records.push_back(make());
    };
    double per = double(nodes) * repeat / 1e9;
    double build = best_seconds([&] { records.clear(); }, fill) / per;
    double walk = best_seconds(none, [&] {
        for (const auto& r : records) sink = walk_tree(r);
    }) / per;
    double main = best_seconds(none, [&] {
        for (const auto& r : records) sink = walk_main_line(r);
    }) / per;
    double copy = best_seconds([&] { copies.clear(); }, [&] {
        for (const auto& r : records) copies.push_back(r);
    }) / per;
    double free = best_seconds(fill, [&] { records.clear(); }) / per;
    std::printf("%-30s %7zu nodes %6.1f B/node   build %5.1f  tree walk %4.1f  main line %4.1f  copy %5.1f  free %5.1f ns/node\n",
                name, nodes, bytes, build, walk, main, copy, free);
}

}  // namespace

int main() {
    std::printf("sizeof(GameRecordEntry) %zu, sizeof(MoveRecord) %zu, sizeof(MoveEngineInfo) %zu\n",
                sizeof(GameRecordEntry), sizeof(MoveRecord), sizeof(MoveEngineInfo));
    bench("150 moves", 2000, [] { return main_line_record(150, Notes::NONE); });
    bench("150 moves with times", 2000, [] { return main_line_record(150, Notes::TIME); });
    bench("150 moves with evals", 2000, [] { return main_line_record(150, Notes::EVAL); });
    bench("150 moves with comments", 2000, [] { return main_line_record(150, Notes::COMMENT); });
    bench("10,000 moves", 30, [] { return main_line_record(10000, Notes::NONE); });
    bench("100,000 moves", 3, [] { return main_line_record(100000, Notes::NONE); });
    bench("150 moves + 1,000 variations", 30, [] { return bushy_record(150, 1000); });
    bench("150 moves + 10,000 variations", 3, [] { return bushy_record(150, 10000); });
}
