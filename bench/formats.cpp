// Times the CSA and JKF readers and writers in the core on a real server
// log: 196 moves with times and evaluation comments (42 KB), and splits
// the read into its parts by timing each part on its own, or the reader on
// a text without that part.
//
//   formats [path [reps]]   µs of CPU time per read, per CSA write and per
//                           JKF write, then the read's parts; the best of
//                           several rounds
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "board/position/position.h"
#include "records/formats/csa_reader.h"
#include "records/formats/csa_writer.h"
#include "records/formats/jkf_writer.h"
#include "tool.h"

using namespace zelkor;

using bench::best_us;
using bench::cpu_us;

namespace {

// The text without its lines that start with `prefix`.
std::string without_lines(std::string_view text, std::string_view prefix) {
    std::string out;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
        if (!line.starts_with(prefix)) out += line;
        text.remove_prefix(line.size());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "tests/data/corpus/csa/floodgate2016_v2_evals_toryo.csa";
    auto input = bench::read_input(path);
    if (!input) return 1;
    std::string text = std::move(*input);
    int reps = argc > 2 ? std::atoi(argv[2]) : 200;

    std::optional<GameRecord> record;
    if (auto e = parse_csa_str(text, record)) {
        std::fprintf(stderr, "%s\n", e->display().c_str());
        return 1;
    }
    size_t sink = 0;
    auto read = [&](const std::string& t) {
        return best_us([&] {
            std::optional<GameRecord> r;
            (void)parse_csa_str(t, r);
            sink += r->node_count();
        }, reps);
    };
    double read_all = read(text);
    double csa = best_us([&] {
        std::string out;
        (void)write_csa(*record, out);
        sink += out.size();
    }, reps);
    double jkf = best_us([&] {
        std::string out;
        (void)export_jkf(*record, out);
        sink += out.size();
    }, reps);

    // The read's parts. Comments carry the engine information; times and
    // comments gone, what is left is moves.
    std::string no_comments = without_lines(text, "'");
    std::string moves_only = without_lines(no_comments, "T");
    double read_no_comments = read(no_comments);
    double read_moves_only = read(moves_only);
    double read_header_only = read(text.substr(0, text.find("\n+7") + 1));

    std::vector<Move> moves;
    for (NodeId id : record->main_line_ids()) moves.push_back(record->node_move(id)->move());
    Position pos;
    double replay = best_us([&] {
        (void)pos.set_sfen(record->init_position_sfen());
        for (Move m : moves) {
            Move32 m32 = pos.move32_from_move(m);
            sink += pos.apply_if_legal(m32);
        }
    }, reps);
    double build = best_us([&] {
        std::vector<MoveRecord> line;
        line.reserve(moves.size());
        for (Move m : moves) line.emplace_back(m);
        sink += GameRecord::from_main_line(record->init_position_sfen(), std::move(line), std::nullopt)->node_count();
    }, reps);
    // Every read above frees its record too; here is what that costs, on a
    // record just read, as there.
    double destroy = 1e30;
    for (int round = 0; round < 7; ++round) {
        double total = 0;
        for (int i = 0; i < reps; ++i) {
            std::optional<GameRecord> r;
            (void)parse_csa_str(text, r);
            double t0 = cpu_us();
            r.reset();
            total += cpu_us() - t0;
        }
        destroy = std::min(destroy, total / reps);
    }

    std::printf("%s: %zu bytes, %zu moves\n", path.c_str(), text.size(), record->main_line_ids().size());
    std::printf("read CSA   %8.1f us\nwrite CSA  %8.1f us\nwrite JKF  %8.1f us\n", read_all, csa, jkf);
    std::printf("read CSA, its parts:\n");
    std::printf("  header and start position      %8.1f us  (a text cut before the first move)\n", read_header_only);
    std::printf("  replaying, legality             %8.1f us  (the moves on a Position alone)\n", replay);
    std::printf("  record building                 %8.1f us  (from_main_line of the bare moves)\n", build);
    std::printf("  parsing the move lines          %8.1f us  (moves only, less the three above)\n",
                read_moves_only - read_header_only - replay - build);
    std::printf("  times                           %8.1f us  (with times, less moves only)\n", read_no_comments - read_moves_only);
    std::printf("  comments, engine info and PVs   %8.1f us  (the whole text, less no comments)\n", read_all - read_no_comments);
    std::printf("  of all that, freeing the record %8.1f us\n", destroy);
    return sink == 0;
}
