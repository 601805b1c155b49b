#include <string>
#include <vector>

#include "check.h"
#include "positions.h"
#include "records/formats/ki2_move.h"

using namespace zelkor;

namespace {

// Plays `before` (USI moves, all legal), then writes `move` in KI2.
std::string ki2_after(std::string_view sfen, std::vector<std::string_view> before, std::string_view move) {
    Position pos = load(sfen);
    for (auto usi : before) {
        Move32 m = pos.move32_from_move(*move_from_usi(usi));
        CHECK(pos.apply_if_legal(m));
    }
    auto text = move32_to_ki2(pos, pos.move32_from_move(*move_from_usi(move)));
    return text ? *text : "<none>";
}

}  // namespace

TEST(ki2_move_texts) {
    constexpr std::string_view START = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";
    constexpr std::string_view GOLDS = "4k4/9/9/9/9/9/9/9/3GGG3 b - 1";
    struct Case {
        std::string_view sfen;
        std::vector<std::string_view> before;
        std::string_view move, want;
    };
    const Case cases[] = {
        {START, {}, "7g7f", "▲７六歩"},
        // 同 pads a one-character piece only.
        {"4k4/9/9/9/2p6/9/2P6/9/4K4 b - 1", {"7g7f"}, "7e7f", "△同　歩"},
        {"4k4/9/2p6/9/9/9/9/9/4K4 w - 1", {}, "7c7d", "△７四歩"},
        {"4k4/9/9/9/9/9/9/9/4K4 b P 1", {}, "P*5e", "▲５五歩"},
        {"4k4/2+S6/2g6/9/9/9/9/9/4K4 w - 1", {"7c7d"}, "7b7c", "▲７三成銀"},
        // Golds below and beside ５八, for black.
        {GOLDS, {}, "6i5h", "▲５八金左"},
        {GOLDS, {}, "5i5h", "▲５八金直"},
        {GOLDS, {}, "4i5h", "▲５八金右"},
        {"4k4/9/9/9/9/9/9/3G5/5G3 b - 1", {}, "6h5h", "▲５八金寄"},
        {"4k4/9/9/9/9/9/9/3G5/5G3 b - 1", {}, "4i5h", "▲５八金上"},
        // The same golds seen from white: the words follow the mover's view.
        {"3ggg3/9/9/9/9/9/9/9/4K4 w - 1", {}, "6a5b", "△５二金右"},
        {"3ggg3/9/9/9/9/9/9/9/4K4 w - 1", {}, "4a5b", "△５二金左"},
        // Promotion: 成 always, 不成 only where promoting was a choice.
        {"4k4/9/6S2/9/9/9/9/9/4K4 b - 1", {}, "3c2b", "▲２二銀不成"},
        {"4k4/9/6S2/9/9/9/9/9/4K4 b - 1", {}, "3c2b+", "▲２二銀成"},
        {"4k4/9/9/9/9/9/9/4P4/4K4 b - 1", {}, "5h5g", "▲５七歩"},
        {"k8/1P7/9/9/9/9/9/9/4K4 b - 1", {}, "8b8a+", "▲８一歩成"},
        {"4k4/9/9/9/9/9/9/9/1B2K4 b - 1", {}, "8i2c", "▲２三角不成"},
        // 打 only where a piece on the board could have gone there.
        {"4k4/9/9/9/9/9/9/9/4K4 b B 1", {}, "B*5e", "▲５五角"},
        {"4k4/9/9/9/9/9/9/9/B3K4 b B 1", {}, "B*5e", "▲５五角打"},
        // Two dragons that both move up to ５五.
        {"4k4/9/9/9/9/3+R5/9/9/4+R3K b - 1", {}, "5i5e", "▲５五龍右"},
        {"4k4/9/9/9/9/3+R5/9/9/4+R3K b - 1", {}, "6f5e", "▲５五龍左"},
        // Recaptures that are longer than three characters take no space.
        {"4k4/5s3/9/4P4/9/9/9/9/4K4 w - 1", {"4b5c"}, "5d5c+", "▲同歩成"},
        {"4k4/9/9/9/4+s4/9/9/9/4K4 b P 1", {"P*5f"}, "5e5f", "△同成銀"},
        {"4k4/4g4/4p4/4P4/9/9/9/9/4K4 b - 1", {"5d5c"}, "5b5c", "△同　金"},
        {"7k1/9/9/9/9/6p2/6P2/9/K8 w - 1", {"3f3g+", "9i9h"}, "3g3h", "△３八と"},
        // Special moves and moves without their piece field write nothing.
        {START, {}, "resign", "<none>"},
    };
    for (const auto& c : cases) {
        std::string got = ki2_after(c.sfen, c.before, c.move);
        if (got != c.want) {
            std::fprintf(stderr, "%s: %s gave %s, want %s\n", std::string(c.sfen).c_str(),
                         std::string(c.move).c_str(), got.c_str(), std::string(c.want).c_str());
            CHECK(false);
        }
    }
    Position pos = load(START);
    CHECK(!move32_to_ki2(pos, Move32(*move_from_usi("7g7f"))));
}
