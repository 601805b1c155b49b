// read_pack on any bytes. A rejected stream is just an error. An accepted one
// writes back game by game (nothing it holds is beyond the writer), and those
// bytes read back as the same games, the evaluations clamped to +-32000 as
// the writer stores them; writing those again gives the same bytes.
#include <algorithm>
#include <vector>

#include "fuzz.h"
#include "records/formats/pack.h"

using namespace zelkor;

namespace {

std::vector<GameRecord> read_all(std::span<const uint8_t> bytes, std::optional<PackError>& error) {
    std::vector<GameRecord> games;
    error = read_pack(bytes, [&](GameRecord&& g) {
        games.push_back(std::move(g));
        return true;
    });
    return games;
}

std::vector<uint8_t> write_all(const std::vector<GameRecord>& games) {
    ByteWriter out;
    for (const GameRecord& g : games) {
        auto e = append_pack_game(g, out);
        FUZZ_CHECK(!e, "a game read from pack does not write back: %s", e->display().c_str());
    }
    return out.release();
}

void check_same_up_to_clamping(const GameRecord& a, const GameRecord& b) {
    FUZZ_CHECK(a.init_position_sfen() == b.init_position_sfen(), "start %s became %s", a.init_position_sfen().c_str(),
               b.init_position_sfen().c_str());
    FUZZ_CHECK(*a.main_terminal() == *b.main_terminal() && a.metadata == b.metadata, "the terminal changed");
    std::vector<NodeId> x = a.main_line_ids(), y = b.main_line_ids();
    FUZZ_CHECK(x.size() == y.size() && a.node_count() == b.node_count(), "%zu moves became %zu", x.size(), y.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const MoveRecord &m = *a.node_move(x[i]), &n = *b.node_move(y[i]);
        int clamped = std::clamp<int>(m.engine_info()->eval->value, -32000, 32000);
        FUZZ_CHECK(m.move() == n.move() && clamped == n.engine_info()->eval->value, "move %zu changed", i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<PackError> error;
    std::vector<GameRecord> games = read_all({data, size}, error);
    if (error) return 0;
    std::vector<uint8_t> bytes = write_all(games);
    std::vector<GameRecord> again = read_all(bytes, error);
    FUZZ_CHECK(!error, "written games do not read: %s", error->display().c_str());
    FUZZ_CHECK(again.size() == games.size(), "%zu games became %zu", games.size(), again.size());
    for (size_t i = 0; i < games.size(); ++i) check_same_up_to_clamping(games[i], again[i]);
    FUZZ_CHECK(write_all(again) == bytes, "writing the games read back gives other bytes");
    return 0;
}
