#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/movegen/generate.h"
#include "check.h"
#include "common/shift_jis.h"
#include "common/text.h"
#include "positions.h"
#include "record_compare.h"
#include "records/formats/kif.h"
#include "records/formats/kif_words.h"

using namespace zelkor;
using zelkor::testing_support::record_difference;

namespace {

std::string corpus_text(const std::string& name) {
    std::ifstream f(std::string(ZELKOR_TEST_DATA_DIR) + "/records/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string bytes = ss.str();
    CHECK(!bytes.empty());
    if (is_valid_utf8(bytes)) return bytes;
    std::string text;
    size_t bad;
    CHECK(decode_shift_jis(bytes, ShiftJisVariant::CP932, text, bad));
    return text;
}

bool is_ki2(const std::string& name) { return name.starts_with("ki2/"); }

std::optional<GameRecord> read_as(const std::string& name, const std::string& text, std::string& error) {
    if (is_ki2(name)) {
        auto r = parse_ki2_str(text);
        if (auto* e = std::get_if<Ki2Error>(&r)) return error = e->display(), std::nullopt;
        return std::get<GameRecord>(std::move(r));
    }
    auto r = parse_kif_str(text);
    if (auto* e = std::get_if<KifError>(&r)) return error = e->display(), std::nullopt;
    return std::get<GameRecord>(std::move(r));
}

GameRecord kif(std::string_view text) {
    auto r = parse_kif_str(text);
    if (auto* e = std::get_if<KifError>(&r)) {
        std::fprintf(stderr, "unexpected error: %s\n", e->display().c_str());
        CHECK(false);
        return *GameRecord::from_main_line("x", {}, std::nullopt);
    }
    return std::get<GameRecord>(std::move(r));
}

std::string kif_error(std::string_view text) {
    auto r = parse_kif_str(text);
    auto* e = std::get_if<KifError>(&r);
    return e ? e->display() : "<read>";
}

GameRecord ki2(std::string_view text) {
    auto r = parse_ki2_str(text);
    if (auto* e = std::get_if<Ki2Error>(&r)) {
        std::fprintf(stderr, "unexpected error: %s\n", e->display().c_str());
        CHECK(false);
        return *GameRecord::from_main_line("x", {}, std::nullopt);
    }
    return std::get<GameRecord>(std::move(r));
}

std::string write_kif(const GameRecord& r) {
    auto w = to_kif(r);
    if (auto* e = std::get_if<KifError>(&w)) return "<error " + e->display() + ">";
    return std::get<std::string>(w);
}

std::string write_ki2(const GameRecord& r) {
    auto w = to_ki2(r);
    if (auto* e = std::get_if<Ki2Error>(&w)) return "<error " + e->display() + ">";
    return std::get<std::string>(w);
}

// The alternative lines of a record: every child after a node's first.
size_t variation_count(const GameRecord& r) {
    size_t n = 0;
    for (NodeId id = 0; id < r.node_count(); ++id) {
        size_t k = 0;
        for ([[maybe_unused]] NodeId c : r.children(id)) ++k;
        if (k > 1) n += k - 1;
    }
    return n;
}

std::string usi_moves(const GameRecord& r, NodeId from_first_child_of) {
    std::string s;
    for (NodeId n = r.first_child(from_first_child_of); n != NO_NODE; n = r.first_child(n))
        if (auto* m = r.node_move(n)) s += std::string(s.empty() ? "" : " ") + std::string(move_to_usi(m->move()).view());
    return s;
}

std::string attribute(const GameRecord& r, const std::string& key) {
    auto it = r.metadata.attributes.find(key);
    return it == r.metadata.attributes.end() ? "<none>" : it->second;
}

const std::vector<std::string> CORPUS = {
    "kif/electron_shogi_32ryu_hand_before_board.kif", "kif/kfw639_henka_html_ampersand.kif",
    "kif/kfw700_no_henka_bom_nonjis.kifu", "kif/kfw708_8mai_handicap_chudan.kif",
    "kif/kfw708_9fu_sonota_board_shitateban.kif", "kif/kfw708_chudan_noeol.kif", "kif/kfw708_fork_notime.kif",
    "kif/kfw708_fork_results_in_variations.kif", "kif/kfw708_foul_lose_foul_win.kif",
    "kif/kfw708_taichitsume_board.kif", "kif/kfw711_last_fork_noindent.kifu",
    "kif/kfw731_doh_in_variation_bom.kifu", "kif/kfw770_bom_no_terminal.kifu",
    "kif/kfwhttp_ryuou2005_ampersand.kif", "kif/kfwpro_jt2014_fullwidth_colon.kif",
    "kif/kfwpro_kiou2025_sennichite_long_comments.kif", "kif/kfwpro_meijin2018_many_headers.kif",
    "kif/kfwpro_oui2025_toryo.kif", "kif/kfwpro_ryuou2014_comments.kif", "kif/kifu_for_iphone_tsumi.kif",
    "kif/kyoochi2008_crlf_trailing_blanks.kif", "kif/piyo_kemurizume_board_crlf.kif", "kif/shogidb2_2016.kifu",
    "kif/shogidokoro_board_spaced_times.kifu", "ki2/denou3_2014_ten_per_line.ki2", "ki2/fuujite_sealed_move.ki2u",
    "ki2/ginga2009_relative_words.ki2", "ki2/kfw_8mai_handicap_chudan.ki2",
    "ki2/kfw_9fu_sonota_board_shitateban.ki2", "ki2/kfw_fork_results_variations_after_madade.ki2",
    "ki2/kinsho1967_tsume_board.ki2", "ki2/kiou2025_utf8_comments_lossy.ki2", "ki2/left7mai_handicap.ki2u",
    "ki2/shogihome_bom_header_variation.ki2u",
};

}  // namespace

// Written by hand from reading each file: main-line moves, how the main line
// ends, the alternative lines, and a few header values.
TEST(kif_corpus_reads_as_the_files_say) {
    using K = SpecialMoveKind;
    using R = GameResult;
    constexpr auto NONE = std::nullopt;
    constexpr std::string_view HIRATE = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";
    struct Row {
        std::string file;
        size_t moves;
        std::optional<K> end;
        R result;
        size_t variations;
        std::vector<std::pair<std::string, std::string>> headers;  // "black", "white", "event", "start", other keys
        std::string_view sfen = HIRATE;
    };
    const Row rows[] = {
        {"kif/electron_shogi_32ryu_hand_before_board.kif", 9, K::MATE, R::BLACK_WIN, 0, {{"作者", "na2hiro"}},
         "7kl/5+R1b1/5K1p1/6+R2/9/8b/9/9/9 b 17p3l4n4s4g 1"},
        {"kif/kfw639_henka_html_ampersand.kif", 12, K::INTERRUPT, R::PAUSED, 5,
         {{"event", "第74期棋聖戦1次予選"}, {"black", "先手56789012全3456789"}, {"持ち時間", "６時間"}}},
        {"kif/kfw700_no_henka_bom_nonjis.kifu", 11, NONE, R::INVALID, 0,
         {{"event", "第64期順位戦Ｃ級２組２回戦"}, {"end", "2005/08/23(火) 22:50"}}},
        {"kif/kfw708_8mai_handicap_chudan.kif", 25, K::INTERRUPT, R::PAUSED, 0,
         {{"black", "shitate"}, {"white", "uwate"}, {"手合割", "八枚落ち"}},
         "3gkg3/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
        {"kif/kfw708_9fu_sonota_board_shitateban.kif", 61, K::MATE, R::BLACK_WIN, 0,
         {{"black", "shitate"}, {"white", "uwate"}, {"手合割", "その他"}},
         "7pk/7p1/7p1/7p1/7p1/7p1/7p1/7p1/7p1 b 4L2R4n4s 1"},
        {"kif/kfw708_chudan_noeol.kif", 3, K::INTERRUPT, R::PAUSED, 0, {{"black", "sente"}, {"white", "gote"}}},
        {"kif/kfw708_fork_notime.kif", 3, NONE, R::INVALID, 7, {{"black", ""}, {"start", "2014/10/16 03:21:41"}}},
        {"kif/kfw708_fork_results_in_variations.kif", 3, K::RESIGN, R::BLACK_WIN, 7,
         {{"end", "2014/10/18 18:46:58"}}},
        {"kif/kfw708_foul_lose_foul_win.kif", 2, K::FOUL_LOSE, R::WHITE_WIN_BY_ILLEGAL_MOVE, 1,
         {{"start", "2014/10/22 12:28:42"}}},
        {"kif/kfw708_taichitsume_board.kif", 7, K::MATE, R::BLACK_WIN, 0, {{"手合割", "平手"}},
         "6+Pnl/6Sk1/6sp1/9/8P/9/9/9/9 b SG15p3l3ns3g2b2r 1"},
        {"kif/kfw711_last_fork_noindent.kifu", 10, K::INTERRUPT, R::PAUSED, 1, {{"start", "2015/08/17 00:32:18"}}},
        {"kif/kfw731_doh_in_variation_bom.kifu", 3, K::INTERRUPT, R::PAUSED, 2, {{"end", "2017/10/03 01:12:54"}}},
        {"kif/kfw770_bom_no_terminal.kifu", 19, NONE, R::INVALID, 0, {{"white", ""}}},
        {"kif/kfwhttp_ryuou2005_ampersand.kif", 101, K::RESIGN, R::BLACK_WIN, 0,
         {{"event", "第18期竜王戦第4局"}, {"start", "2005/11/29･30日"}, {"site", "熊本・白鷺荘"}}},
        {"kif/kfwpro_jt2014_fullwidth_colon.kif", 107, K::RESIGN, R::BLACK_WIN, 0,
         {{"start", "2014/09/13 14：59"}, {"black", "渡辺明"}, {"先手省略名", "渡辺明"}}},
        {"kif/kfwpro_kiou2025_sennichite_long_comments.kif", 96, K::REPETITION_DRAW, R::DRAW_BY_REPETITION, 0,
         {{"black", "藤井聡太棋王"}, {"white", "増田康宏八段"}, {"秒読み", "60秒"}}},
        {"kif/kfwpro_meijin2018_many_headers.kif", 52, K::UNKNOWN, R::PAUSED, 0,
         {{"event", "第76期名人戦七番勝負第３局"}, {"戦型", "角換わりその他"}}},
        {"kif/kfwpro_oui2025_toryo.kif", 151, K::RESIGN, R::BLACK_WIN, 0,
         {{"black", "藤井聡太王位"}, {"white", "永瀬拓矢九段"}, {"昼食休憩", "12:30～13:30"}}},
        {"kif/kfwpro_ryuou2014_comments.kif", 117, K::RESIGN, R::BLACK_WIN, 0,
         {{"black", "羽生善治"}, {"図", "投了"}}},
        {"kif/kifu_for_iphone_tsumi.kif", 3, K::MATE, R::BLACK_WIN, 0, {{"end", "2015/11/17 07:16:02"}},
         "3sks3/9/4+P4/6+B2/9/9/9/9/9 b S17p4l4ns4gb2r 1"},
        {"kif/kyoochi2008_crlf_trailing_blanks.kif", 142, K::RESIGN, R::BLACK_WIN, 0,
         {{"white", "深浦康市"}, {"手合割", "香落ち"}}, "lnsgkgsn1/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
        {"kif/piyo_kemurizume_board_crlf.kif", 117, NONE, R::INVALID, 0, {{"作者", "伊藤看寿"}, {"start", ""}},
         "k1+P4n1/2L+P2sL1/r4+P+P1P/+BpP+Pl1+Rg1/NP1S+PP+p1g/2L+p1g+P1+P/Ps1G1+P1N1/1sN1P4/B8 b - 1"},
        {"kif/shogidb2_2016.kifu", 110, K::RESIGN, R::WHITE_WIN, 0, {{"black", "加藤一二三"}, {"white", "藤井聡太"}}},
        {"kif/shogidokoro_board_spaced_times.kifu", 19, NONE, R::INVALID, 0, {{"black", ""}},
         "4+B2n1/7k1/6pp1/7gp/4P3P/9/9/9/9 b NSBR13p4l2n3s3gr 1"},
        {"ki2/denou3_2014_ten_per_line.ki2", 98, K::RESIGN, R::WHITE_WIN, 0,
         {{"white", "習甦"}, {"消費時間", "▲4時間39分△4時間01分"}}},
        {"ki2/fuujite_sealed_move.ki2u", 2, K::UNKNOWN, R::PAUSED, 0, {{"white", "uwate"}},
         "3gkg3/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
        {"ki2/ginga2009_relative_words.ki2", 172, K::RESIGN, R::WHITE_WIN, 0,
         {{"black", "伊奈祐介六段"}, {"white", "西尾　明五段"}}},
        {"ki2/kfw_8mai_handicap_chudan.ki2", 25, K::INTERRUPT, R::PAUSED, 0, {{"black", "shitate"}},
         "3gkg3/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
        {"ki2/kfw_9fu_sonota_board_shitateban.ki2", 61, K::MATE, R::BLACK_WIN, 0, {{"white", "uwate"}},
         "7pk/7p1/7p1/7p1/7p1/7p1/7p1/7p1/7p1 b 4L2R4n4s 1"},
        {"ki2/kfw_fork_results_variations_after_madade.ki2", 3, K::RESIGN, R::BLACK_WIN, 7,
         {{"start", "2014/10/16 03:21:41"}}},
        {"ki2/kinsho1967_tsume_board.ki2", 49, K::MATE, R::BLACK_WIN, 0, {{"作者", "小林正美"}, {"手数", "49"}},
         "8k/2rrl4/2n2ln2/g3pp2p/3l4n/2lp5/g5p2/9/7+p1 b N2G2B12p4s 1"},
        {"ki2/kiou2025_utf8_comments_lossy.ki2", 96, K::REPETITION_DRAW, R::DRAW_BY_REPETITION, 0,
         {{"black", "藤井聡太棋王"}, {"後手省略名", "増田康"}}},
        {"ki2/left7mai_handicap.ki2u", 2, K::INTERRUPT, R::PAUSED, 0, {{"手合割", "左七枚落ち"}},
         "2sgkg3/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
        {"ki2/shogihome_bom_header_variation.ki2u", 15, NONE, R::INVALID, 1, {{"start", "2023/07/30 13:28:35"}}},
    };
    CHECK_EQ(std::size(rows), CORPUS.size());
    for (const Row& row : rows) {
        std::string error;
        auto r = read_as(row.file, corpus_text(row.file), error);
        if (!r) {
            std::fprintf(stderr, "%s: %s\n", row.file.c_str(), error.c_str());
            CHECK(false);
            continue;
        }
        auto info = game_result_info_from_record(*r);
        const SpecialMoveRecord* t = r->main_terminal();
        bool ok = info.ply_count == row.moves && info.result == row.result && bool(t) == bool(row.end) &&
                  (!t || t->kind == *row.end) && variation_count(*r) == row.variations &&
                  r->init_position_sfen() == row.sfen;
        const GameRecordMetadata& m = r->metadata;
        for (const auto& [key, want] : row.headers) {
            std::optional<std::string> got;
            if (key == "black") got = m.black_player;
            else if (key == "white") got = m.white_player;
            else if (key == "event") got = m.event;
            else if (key == "site") got = m.site;
            else if (key == "start") got = m.start_date;
            else if (key == "end") got = m.end_date;
            else got = attribute(*r, key);
            if (got != want) {
                std::fprintf(stderr, "%s: header %s is '%s'\n", row.file.c_str(), key.c_str(),
                             got.value_or("<absent>").c_str());
                ok = false;
            }
        }
        if (!ok) {
            std::fprintf(stderr, "%s: %llu moves, result %d, %zu variations, start %s\n", row.file.c_str(),
                         (unsigned long long)info.ply_count, int(info.result), variation_count(*r),
                         r->init_position_sfen().c_str());
            CHECK(false);
        }
    }
}

// Reading what the writers write gives the same record, in the file's own
// format and in the other one (KI2 carries no times).
TEST(kif_corpus_round_trips) {
    for (const std::string& name : CORPUS) {
        std::string error;
        auto r = read_as(name, corpus_text(name), error);
        if (!r) continue;  // reported by the corpus table
        auto back_kif = read_as("kif/", write_kif(*r), error);
        auto back_ki2 = read_as("ki2/", write_ki2(*r), error);
        auto d1 = back_kif ? record_difference(*r, *back_kif) : error;
        auto d2 = back_ki2 ? record_difference(*r, *back_ki2, false) : error;
        if (d1 || d2) {
            std::fprintf(stderr, "%s: KIF %s, KI2 %s\n", name.c_str(), d1.value_or("same").c_str(),
                         d2.value_or("same").c_str());
            CHECK(false);
        }
    }
}

TEST(kif_variation_blocks_hang_on_the_line_they_branch_from) {
    std::string error;
    auto r = read_as("kif/kfw708_fork_results_in_variations.kif",
                     corpus_text("kif/kfw708_fork_results_in_variations.kif"), error);
    CHECK(r.has_value());
    if (!r) return;
    // Main 7g7f 3c3d 2g2f; the 変化：2手 line 8c8d 7i6h ends in 持将棋, and
    // the 変化：3手 block after it replaces its 7i6h, not the main line's 2g2f.
    auto main = r->main_line_ids();
    CHECK_EQ(usi_moves(*r, 0), "7g7f 3c3d 2g2f");
    std::vector<NodeId> after_first(r->children(main[0]).begin(), r->children(main[0]).end());
    CHECK_EQ(after_first.size(), size_t(2));
    NodeId b2 = after_first[1];
    CHECK_EQ(usi_moves(*r, b2), "7i6h");
    std::vector<NodeId> b_children(r->children(b2).begin(), r->children(b2).end());
    CHECK_EQ(b_children.size(), size_t(2));
    CHECK_EQ(std::string(move_to_usi(r->node_move(b_children[1])->move()).view()), "2g2f");
    // Each block keeps its own terminal.
    NodeId leaf = b_children[0];
    while (r->first_child(leaf) != NO_NODE) leaf = r->first_child(leaf);
    CHECK(r->node_terminal(leaf) && r->node_terminal(leaf)->kind == SpecialMoveKind::IMPASSE);
    NodeId timeout = r->first_child(b_children[1]);
    CHECK(r->node_terminal(timeout) && r->node_terminal(timeout)->kind == SpecialMoveKind::TIMEOUT &&
          r->node_terminal(timeout)->result == GameResult::BLACK_WIN_BY_TIMEOUT);
    // A variation opening with 同 takes the square of the move before it.
    auto doh = read_as("kif/kfw731_doh_in_variation_bom.kifu", corpus_text("kif/kfw731_doh_in_variation_bom.kifu"), error);
    CHECK(doh.has_value());
    if (doh) {
        std::vector<NodeId> alt(doh->children(doh->main_line_ids()[1]).begin(), doh->children(doh->main_line_ids()[1]).end());
        CHECK_EQ(usi_moves(*doh, doh->main_line_ids()[1]), "2g2f");
        CHECK_EQ(alt.size(), size_t(2));
        std::vector<NodeId> second(doh->children(alt[1]).begin(), doh->children(alt[1]).end());
        CHECK_EQ(second.size(), size_t(2));
        CHECK_EQ(std::string(move_to_usi(doh->node_move(second[1])->move()).view()), "8b2b");
    }
}
