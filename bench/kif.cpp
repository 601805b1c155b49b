// Where the core's time goes in reading and writing a KIF file: a real
// record of 151 moves with long comments (34 KB of Shift_JIS).
//
//   kif [path [reps]]   µs of CPU time per step, the best of several rounds:
//                       the bytes decoded, the line ends translated, the text
//                       split into lines, the whole read (which includes the
//                       split), the moves alone replayed, the record written
//                       as KIF, and that text encoded back to Shift_JIS
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tool.h"
#include "common/shift_jis.h"
#include "common/text_detect.h"
#include "records/formats/kif.h"
#include "records/formats/kif_header.h"
#include "records/replay.h"

using namespace zelkor;

using bench::best_us;

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "tests/data/records/kif/kfwpro_oui2025_toryo.kif";
    auto input = bench::read_input(path);
    if (!input) return 1;
    const std::string bytes = std::move(*input);
    int reps = argc > 2 ? std::atoi(argv[2]) : 200;

    std::string text;
    size_t bad_at;
    if (!decode_shift_jis(bytes, ShiftJisVariant::SHIFT_JIS, text, bad_at)) {
        std::fprintf(stderr, "not Shift_JIS at byte %zu\n", bad_at);
        return 1;
    }
    text.resize(translate_line_ends(text.data(), text.size()));
    std::optional<GameRecord> record;
    if (auto e = parse_kif_str(text, record)) {
        std::fprintf(stderr, "%s\n", e->display().c_str());
        return 1;
    }
    std::vector<Move> moves;
    for (NodeId n : record->main_line_ids())
        if (const MoveRecord* m = record->node_move(n)) moves.push_back(m->move());
    std::string written;
    (void)write_kif(*record, written);

    size_t sink = 0;
    auto row = [](const char* name, double us) { std::printf("%-34s %8.1f us\n", name, us); };
    std::printf("%s: %zu bytes, %zu moves\n", path.c_str(), bytes.size(), moves.size());
    // The codecs write into buffers without zero-filled room, as the file
    // functions of the extension do.
    row("decode Shift_JIS", best_us([&] {
        DefaultInitVector<char> t;
        (void)decode_shift_jis(bytes, ShiftJisVariant::SHIFT_JIS, t, bad_at);
        sink += t.size();
    }, reps));
    row("translate line ends", best_us([&] {
        std::string t = bytes;
        t.resize(translate_line_ends(t.data(), t.size()));
        sink += t.size();
    }, reps));
    row("split lines", best_us([&] { sink += split_kif_lines(text).size(); }, reps));
    row("read KIF (parse, replay, build)", best_us([&] {
        std::optional<GameRecord> r;
        (void)parse_kif_str(text, r);
        sink += r->node_count();
    }, reps));
    row("  of which the replay alone", best_us([&] {
        Replay replay;
        (void)replay.reset(record->init_position_sfen());
        for (Move m : moves) sink += replay.apply(m).has_value();
    }, reps));
    row("write KIF", best_us([&] {
        std::string out;
        (void)write_kif(*record, out);
        sink += out.size();
    }, reps));
    row("encode Shift_JIS", best_us([&] {
        DefaultInitVector<char> out;
        (void)encode_shift_jis(written, ShiftJisVariant::SHIFT_JIS, out);
        sink += out.size();
    }, reps));
    return sink == 0;
}
