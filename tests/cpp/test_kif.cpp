/*
 * Tests reading and writing of KIF and KI2 game records, and of the board diagrams they share.
 * Sample files on disk are read and compared with a hand-made table, then written in both formats
 * and read back; seeded random games go through the same round trip. The remaining tests give
 * short texts and records whose outcome is worked out by hand, errors included. Readers fill an
 * optional record and return an error or nothing, and the helpers at the top turn both outcomes
 * into values that can be compared or printed.
 */
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/initial_positions.h"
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

// Returns a sample file as UTF-8. The file is opened in binary mode so that its line ends reach
// the reader unchanged, and a file that could not be opened shows up as empty and fails the check.
std::string corpus_text(const std::string& name) {
    std::ifstream f(std::string(ZELKOR_TEST_DATA_DIR) + "/records/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string bytes = ss.str();
    CHECK(!bytes.empty());
    // UTF-8 is tried first because its byte patterns are strict. The other way round, many UTF-8
    // texts would decode as CP932 into wrong characters without an error.
    if (is_valid_utf8(bytes)) return bytes;
    std::string text;
    size_t bad;
    CHECK(decode_shift_jis(bytes, ShiftJisVariant::CP932, text, bad));
    return text;
}

// The folder part of the name picks the format, so "kif/" or "ki2/" alone is enough for a text
// that comes from memory.
bool is_ki2(const std::string& name) { return name.starts_with("ki2/"); }

// On failure the message goes to error and nothing is returned; on success error keeps its old
// value, so callers must look at the result first.
std::optional<GameRecord> read_as(const std::string& name, const std::string& text, std::string& error) {
    std::optional<GameRecord> r;
    if (is_ki2(name)) {
        if (auto e = parse_ki2_str(text, r)) return error = e->display(), std::nullopt;
    } else if (auto e = parse_kif_str(text, r)) {
        return error = e->display(), std::nullopt;
    }
    return r;
}

template <auto Parse>
GameRecord read_or_fail(std::string_view text) {
    // The parser is a template argument, so one body serves both formats. After a reported failure
    // an empty record is returned, which gives the caller something to work with.
    std::optional<GameRecord> r;
    if (auto e = Parse(text, r)) {
        std::fprintf(stderr, "unexpected error: %s\n", e->display().c_str());
        CHECK(false);
        return *GameRecord::from_main_line("x", {}, std::nullopt);
    }
    return std::move(*r);
}

GameRecord kif(std::string_view text) { return read_or_fail<parse_kif_str>(text); }
GameRecord ki2(std::string_view text) { return read_or_fail<parse_ki2_str>(text); }

// "<read>" stands for a text that was accepted, so a case expecting an error fails with a readable
// value.
std::string kif_error(std::string_view text) {
    std::optional<GameRecord> r;
    auto e = parse_kif_str(text, r);
    return e ? e->display() : "<read>";
}

template <auto Write>
std::string written_or_error(const GameRecord& r) {
    // A writer's error becomes part of the returned text, where a comparison shows it at once; the
    // writer tests also match such texts on purpose.
    std::string out;
    if (auto e = Write(r, out)) return "<error " + e->display() + ">";
    return out;
}

std::string kif_text(const GameRecord& r) { return written_or_error<zelkor::write_kif>(r); }
std::string ki2_text(const GameRecord& r) { return written_or_error<zelkor::write_ki2>(r); }

// The alternative lines of a record: every child after a node's first.
size_t variation_count(const GameRecord& r) {
    // A node with k children contributes k - 1, so three continuations of one position count as
    // two variations. Terminals are children too and are counted in the same way.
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
    // The move of the given node itself is not in the text, as the walk starts at its first child.
    // Terminals have no move and add nothing.
    for (NodeId n = r.first_child(from_first_child_of); n != NO_NODE; n = r.first_child(n))
        if (auto* m = r.node_move(n)) s += std::string(s.empty() ? "" : " ") + std::string(move_to_usi(m->move()).view());
    return s;
}

std::string attribute(const GameRecord& r, const std::string& key) {
    auto it = r.metadata.attributes.find(key);
    return it == r.metadata.attributes.end() ? "<none>" : it->second;
}

// The files of the round-trip test. The table in the next test has a row for each of them and
// compares the two sizes, so a file added here needs a row there.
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
    // Stands for a file whose main line just stops. Such rows expect no terminal node and the
    // result INVALID.
    constexpr auto NONE = std::nullopt;
    static constexpr std::string_view HIRATE = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";
    struct Row {
        std::string file;
        size_t moves;
        std::optional<K> end;
        R result;
        size_t variations;
        // The five names listed are looked up in metadata fields and other keys in the attributes.
        // A value of "" asks for a header that is present but empty.
        std::vector<std::pair<std::string, std::string>> headers;  // "black", "white", "event", "start", other keys
        std::string_view sfen = HIRATE;
    };
    // The result has to fit the side to move: in the foul sample two moves are played, so black is
    // to move, and FOUL_LOSE gives the win to white. In the handicap samples white moves first,
    // hence the w in their start positions.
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
        // A file that cannot be read is reported and passed over, so one bad sample does not hide
        // the state of the others.
        if (!r) {
            std::fprintf(stderr, "%s: %s\n", row.file.c_str(), error.c_str());
            CHECK(false);
            continue;
        }
        auto info = game_result_info_from_record(*r);
        const SpecialMoveRecord* t = r->main_terminal();
        // The order of the conditions matters: a terminal must be there exactly when the row has
        // an end, and after that test a non-null t means that row.end may be dereferenced.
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
            // An optional without a value differs from the empty string too, so a header that was
            // dropped is caught even where the row expects "".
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
        // Each record is written in both formats, whatever its own was. If a writer fails, its
        // error text goes to the reader in place of a record.
        auto back_kif = read_as("kif/", kif_text(*r), error);
        auto back_ki2 = read_as("ki2/", ki2_text(*r), error);
        // The difference is empty when the records agree; a text that could not be read back puts
        // the reader's message in its place.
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
    // The children of the position after 7g7f are the main line's 3c3d and the alternative 8c8d,
    // in the order they were read.
    std::vector<NodeId> after_first(r->children(main[0]).begin(), r->children(main[0]).end());
    CHECK_EQ(after_first.size(), size_t(2));
    NodeId b2 = after_first[1];
    CHECK_EQ(usi_moves(*r, b2), "7i6h");
    // Below 8c8d the block's own 7i6h comes first and the 2g2f of the later block second. Had that
    // block hung on the main line, this node would have one child.
    std::vector<NodeId> b_children(r->children(b2).begin(), r->children(b2).end());
    CHECK_EQ(b_children.size(), size_t(2));
    CHECK_EQ(std::string(move_to_usi(r->node_move(b_children[1])->move()).view()), "2g2f");
    // Each block keeps its own terminal.
    NodeId leaf = b_children[0];
    while (r->first_child(leaf) != NO_NODE) leaf = r->first_child(leaf);
    CHECK(r->node_terminal(leaf) && r->node_terminal(leaf)->kind == SpecialMoveKind::IMPASSE);
    // White is to move after 7g7f 8c8d 2g2f, so running out of time gives the win to black.
    NodeId timeout = r->first_child(b_children[1]);
    CHECK(r->node_terminal(timeout) && r->node_terminal(timeout)->kind == SpecialMoveKind::TIMEOUT &&
          r->node_terminal(timeout)->result == GameResult::BLACK_WIN_BY_TIMEOUT);
    // A variation opening with 同 takes the square of the move before it.
    auto doh = read_as("kif/kfw731_doh_in_variation_bom.kifu", corpus_text("kif/kfw731_doh_in_variation_bom.kifu"), error);
    CHECK(doh.has_value());
    if (doh) {
        // main_line_ids()[1] is the position after two moves, where the main line goes on with
        // 2g2f. The second child has two replies of its own, and the later one opens with 同: it
        // can come out as 8b2b only if the square is taken from the move before the branch, not
        // from the end of the line read last.
        std::vector<NodeId> alt(doh->children(doh->main_line_ids()[1]).begin(), doh->children(doh->main_line_ids()[1]).end());
        CHECK_EQ(usi_moves(*doh, doh->main_line_ids()[1]), "2g2f");
        CHECK_EQ(alt.size(), size_t(2));
        std::vector<NodeId> second(doh->children(alt[1]).begin(), doh->children(alt[1]).end());
        CHECK_EQ(second.size(), size_t(2));
        CHECK_EQ(std::string(move_to_usi(doh->node_move(second[1])->move()).view()), "8b2b");
    }
}

namespace {

// A random game: legal moves from `sfen`, times in whole seconds (some
// moves without), comments of one or more lines, evaluations up to the
// mate range, alternative lines nested a few deep, and a terminal of `kind`
// on the main line and on some alternatives.
struct RandomRecord {
    // A fixed seed repeats the same draws under the same standard library. Adding, removing or
    // reordering a call to below() changes what every later draw of that seed is used for.
    std::mt19937 rng;
    explicit RandomRecord(unsigned seed) : rng(seed) {}

    // Gives 0 to n - 1 inclusive. n must not be 0, as n - 1 would wrap around to the largest
    // unsigned value.
    unsigned below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }

    MoveRecord note(Move m) {
        // The texts are chosen to be awkward for the format: one has a line break, and two begin
        // with the asterisk that also marks comment lines, one of them looking much like an
        // evaluation.
        static const char* const COMMENTS[] = {"一手", "二行の\n注釈", "*評価値=5 と書いた注釈", "a  b", "**星二つ"};
        MoveRecord r(m);
        // Three moves in four get a time from 0 to 7199 s. Whole seconds are needed because KIF
        // writes no fractions, so a finer time would not survive the round trip.
        if (below(4)) r.set_time_ms(1000 * below(7200));
        if (!below(5)) r.set_comment(COMMENTS[below(5)]);
        // One move in six gets an evaluation: 0 to 80000 less 40000 gives -40000 to 40000.
        if (!below(6)) r.update_engine_info([&](MoveEngineInfo& info) { info.eval = EngineScore::saturated(int(below(80001)) - 40000); });
        return r;
    }

    // Moves from `pos`, played on it, at most n of them.
    std::vector<MoveRecord> line(Position& pos, unsigned n) {
        std::vector<MoveRecord> moves;
        for (unsigned i = 0; i < n; ++i) {
            // The list may come out shorter than n, even empty, when the side to move has no legal
            // move; make() relies on that to notice a game that ended early.
            LegalMoveList legal(pos);
            if (legal.empty()) break;
            Move m = legal[below(unsigned(legal.size()))];
            // The full move is derived from the position before the move is played, so it has to
            // be taken before apply_if_legal changes pos.
            Move32 full = pos.move32_from_move(m);
            CHECK(pos.apply_if_legal(full));
            moves.push_back(note(m));
        }
        return moves;
    }

    SpecialMoveRecord terminal(SpecialMoveKind kind, Color mover) {
        // The kind is first turned into its KIF word and the word read back for the side to move.
        // The record thus holds what a reader makes of that word, which matters if different kinds
        // share one. An UNKNOWN terminal needs a name, as it has no word of its own.
        SpecialMoveRecord probe{.kind = kind, .unknown_name = kind == SpecialMoveKind::UNKNOWN ? "封じ手" : ""};
        SpecialMoveRecord t = terminal_from_kif_word(kif_terminal_word(probe), mover);
        // Half of the terminals get a time, below 100 s, and one in three a comment of two lines.
        if (below(2)) t.time_ms = 1000 * below(100);
        if (!below(3)) t.comment = "終局後の\n感想";
        return t;
    }

    Position position_after(const GameRecord& r, NodeId node) {
        std::vector<Move> path;
        // Goes up to the root, node 0, so the moves are gathered last first; the loop below
        // replays them in reverse from the record's start position.
        for (NodeId n = node; n != 0; n = r.node_parent(n))
            if (auto* m = r.node_move(n)) path.push_back(m->move());
        Position pos = load(r.init_position_sfen());
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            Move32 full = pos.move32_from_move(*it);
            CHECK(pos.apply_if_legal(full));
        }
        return pos;
    }

    GameRecord make(std::string sfen, unsigned length, SpecialMoveKind kind) {
        Position pos = load(sfen);
        auto moves = line(pos, length);
        // line() has moved pos to the end of the game, so the side to move there is the one the
        // terminal speaks of. A game that stopped short gets no terminal.
        auto end = moves.size() == length ? std::optional(terminal(kind, pos.side_to_move())) : std::nullopt;
        GameRecord r = *GameRecord::from_main_line(sfen, std::move(moves), std::move(end));
        for (int v = 0, n = int(below(6)); v < n; ++v) {
            // Any move node (or the root) may branch, alternatives included.
            NodeId parent = below(3) ? below(unsigned(r.node_count())) : 0;
            // Nothing can be played after a terminal, so such a draw is skipped and the record may
            // end up with fewer alternatives than n.
            if (r.node_terminal(parent)) continue;
            Position at = position_after(r, parent);
            auto alt = line(at, 1 + below(8));
            if (alt.empty()) continue;
            NodeIds ids = r.add_variation_line(parent, std::move(alt));
            // The position has been advanced by line() above, so its side to move is the one
            // facing the end of this alternative. The terminal goes below the last move added.
            if (!below(2)) r.add_variation_terminal(ids.back(), terminal(SpecialMoveKind(below(16)), at.side_to_move()));
        }
        GameRecordMetadata& m = r.metadata;
        m.event = "第1期 テスト戦";
        m.black_player = "先手 太郎";
        // An empty name and an absent one are different values, and the round trip has to keep
        // them apart.
        if (below(2)) m.white_player = "";
        // The limits cover hours with countdown, an increment, a limit of zero, one that is no
        // whole number of minutes, and none at all. Zero and none must not be read back as the
        // same.
        const std::optional<TimeControl> limits[] = {TimeControl{5400, 30, 0}, TimeControl{600, 10, 5},
                                                    TimeControl{0, 0, 0}, TimeControl{90, 0, 0}, std::nullopt};
        m.time_control = limits[below(5)];
        if (below(2)) m.black_time_control = TimeControl{300, 0, 10};
        if (below(2)) m.max_moves = 256;
        if (below(2)) m.impasse_rule = "24点法";
        m.start_date = "2024/01/02 10:00:00";
        m.attributes["戦型"] = "相掛かり";
        if (!m.time_control) m.attributes["持ち時間"] = "６時間";  // a value the field could not take
        if (below(2)) m.comment = "開始局面の\n注釈";
        // The reader keeps the handicap header among the attributes, so a record starting from a
        // named handicap must hold it from the beginning to compare equal. The name 平手 for the
        // standard start is left out.
        if (auto name = handicap_name(sfen); name && *name != "平手") m.attributes["手合割"] = std::string(*name);
        return r;
    }
};

}  // namespace

TEST(kif_random_records_round_trip) {
    const std::string starts[] = {
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
        "lnsgkgsn1/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
        "3gkg3/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
        "2sgkg3/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
        // Full hands: eighteen pawns on one side, a bit of everything on both.
        "4k4/9/9/9/9/9/9/9/4K4 b 2R2B4G4S4N4L18P 1",
        "4k4/9/9/9/9/9/9/9/4K4 w RB2G2S2N2L9Prb2g2s2n2l9p 1",
    };
    for (unsigned seed = 0; seed < 48; ++seed) {
        RandomRecord gen(seed);
        // The start repeats after 6 seeds and the kind of terminal after 16, so over 48 seeds no
        // pair of the two occurs twice.
        const std::string& sfen = starts[seed % std::size(starts)];
        // One seed in eight plays up to 230 moves, which brings in move numbers of three digits;
        // the others ask for 0 to 39.
        unsigned length = seed % 8 == 7 ? 230 : gen.below(40);
        GameRecord r = gen.make(sfen, length, SpecialMoveKind(seed % 16));
        std::string error;
        std::string text = kif_text(r);
        auto back = read_as("kif/", text, error);
        auto d = back ? record_difference(r, *back) : error;
        // The record read back is written without testing its moves again,
        // as the one built here was written with each move tested.
        if (!d && back->moves_checked() && kif_text(*back) != text) d = "another text once read back";
        if (!d && !back->moves_checked()) d = "moves read back not marked as tested";
        std::string text2 = ki2_text(r);
        auto back2 = read_as("ki2/", text2, error);
        auto d2 = back2 ? record_difference(r, *back2, false) : error;
        // Stops at the first bad seed, since the two texts printed with it can be long.
        if (d || d2) {
            std::fprintf(stderr, "seed %u: KIF %s, KI2 %s\n%s\n%s\n", seed, d.value_or("same").c_str(),
                         d2.value_or("same").c_str(), text.c_str(), text2.c_str());
            CHECK(false);
            break;
        }
    }
}

TEST(kif_reader_cases) {
    constexpr std::string_view HEAD = "手数----指手---------消費時間--\n";
    auto with = [&](std::string_view body) { return std::string(HEAD) + std::string(body); };
    GameRecord empty = kif("");
    // An empty text is no error: it gives the standard start, the root as the one node, and
    // metadata equal to a fresh value.
    CHECK(empty.init_position_sfen() == STARTPOS_SFEN && empty.node_count() == 1 && empty.metadata == GameRecordMetadata{});

    GameRecord lance = kif("手合割：香落ち\n");
    CHECK_EQ(lance.init_position_sfen(), "lnsgkgsn1/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1");
    // A handicap name that the reader does not know falls back to the standard start, with the
    // word kept as an attribute so that nothing is lost on writing.
    GameRecord unknown = kif("手合割：トンボ\n");
    CHECK(unknown.init_position_sfen() == STARTPOS_SFEN && attribute(unknown, "手合割") == "トンボ");
    // Written back in its own words, which read as the same start.
    CHECK(kif_text(unknown).starts_with("手合割：トンボ\n"));

    std::string diagram = "後手の持駒：なし\n  ９ ８ ７ ６ ５ ４ ３ ２ １\n+---------------------------+\n"
                          "| ・ ・ ・ ・v玉 ・ ・ ・ ・|一\n";
    // The seven middle rows carry the same label 二, yet the expected board has nine proper ranks:
    // a row's rank comes from its place in the diagram, not from its label.
    for (int i = 0; i < 7; ++i) diagram += "| ・ ・ ・ ・ ・ ・ ・ ・ ・|二\n";
    diagram += "| ・ ・ ・ ・ 玉 ・ ・ ・ ・|九\n+---------------------------+\n";
    GameRecord board = kif(diagram + "先手の持駒：歩二　角\n後手番\n");
    CHECK_EQ(board.init_position_sfen(), "4k4/9/9/9/9/9/9/9/4K4 w 2PB 1");
    // Counts past ten, as other programs write them and as older writers did.
    CHECK_EQ(kif(diagram + "先手の持駒：歩十八\n").init_position_sfen(), "4k4/9/9/9/9/9/9/9/4K4 b 18P 1");
    CHECK_EQ(kif(diagram + "先手の持駒：歩18 香2\n").init_position_sfen(), "4k4/9/9/9/9/9/9/9/4K4 b 18P2L 1");
    // A diagram character that names nothing is refused with its line.
    std::string smudged = diagram;
    // The length 4 counts bytes: one for v and three for the UTF-8 form of 玉. The replacement has
    // the same shape, so the rest of the row stays as it was.
    smudged.replace(smudged.find("v玉"), 4, "v猫");
    CHECK_EQ(kif_error(smudged), "invalid KIF line: | ・ ・ ・ ・v猫 ・ ・ ・ ・|一");

    // Covers in one text a plain move, an unprinted and a printed time, 同 for the square just
    // moved to, a drop without origin, comments, evaluations and a terminal followed by its
    // closing sentence.
    GameRecord moves = kif(with("1 ７六歩(77)\n2 ３四歩(33)\n3 ２二角成(88) ( 0:00/00:00:00)\n4 同　銀(31)\n"
                                "5 ５五角打\n*first\n*second\n**評価値=-120\n**評価値=abc\n6 投了\nまで5手で先手の勝ち\n"));
    auto ids = moves.main_line_ids();
    CHECK_EQ(ids.size(), size_t(5));
    CHECK_EQ(usi_moves(moves, 0), "7g7f 3c3d 8h2b+ 3a2b B*5e");
    // A printed time of 0:00 is kept as zero, while a move line without a time has none at all.
    CHECK(moves.node_move(ids[2])->time_ms() == 0u && !moves.node_move(ids[1])->time_ms());
    const MoveRecord* fifth = moves.node_move(ids[4]);
    // The evaluation with a number goes to the engine info and leaves no trace in the comment. The
    // one with abc is no number, so it stays a comment line with one asterisk taken off.
    CHECK(fifth->comment() == "first\nsecond\n*評価値=abc" && fifth->engine_info()->eval->value == -120);
    const SpecialMoveRecord* t = moves.main_terminal();
    // The raw text is that of the move line, not of the closing sentence after it. White is to
    // move after five moves, so the resignation is a win for black.
    CHECK(t->kind == SpecialMoveKind::RESIGN && t->result == GameResult::BLACK_WIN && t->raw == "6 投了");

    struct Ending {
        std::string_view lines;
        SpecialMoveKind kind;
        GameResult result;
        std::string_view raw;
    };
    // One move has been played, so white is to move: mate or time running out there means that
    // black wins. A closing sentence that names the winner goes by that name instead, which is how
    // the first case gives the win to white.
    const Ending endings[] = {
        {"まで1手で後手の勝ち\n", SpecialMoveKind::RESIGN, GameResult::WHITE_WIN, "まで1手で後手の勝ち"},
        {"まで1手詰\n", SpecialMoveKind::MATE, GameResult::BLACK_WIN, "まで1手詰"},
        {"2 詰み\n", SpecialMoveKind::MATE, GameResult::BLACK_WIN, "2 詰み"},
        {"2 引き分け\n", SpecialMoveKind::DRAW, GameResult::DRAW_BY_IMPASSE, "2 引き分け"},
        {"2 封じ手 (25:00/04:07:00)\nまで1手で封じ手\n", SpecialMoveKind::UNKNOWN, GameResult::PAUSED,
         "2 封じ手 (25:00/04:07:00)"},
        {"2 切れ負け\n", SpecialMoveKind::TIMEOUT, GameResult::BLACK_WIN_BY_TIMEOUT, "2 切れ負け"},
        {"まで1手で下手の勝ち\n", SpecialMoveKind::RESIGN, GameResult::BLACK_WIN, "まで1手で下手の勝ち"},
    };
    for (const auto& e : endings) {
        GameRecord r = kif(with("1 ７六歩(77)\n" + std::string(e.lines)));
        const SpecialMoveRecord* end = r.main_terminal();
        if (!end || end->kind != e.kind || end->result != e.result || end->raw != e.raw) {
            std::fprintf(stderr, "ending %s\n", std::string(e.lines).c_str());
            CHECK(false);
        }
    }
    CHECK_EQ(kif(with("1 ７六歩(77)\n2 封じ手\n")).main_terminal()->unknown_name, "封じ手");
    // A closing sentence's own ending is one word, as a terminal's move line
    // reads it back once written: what follows a space or bracket is no name.
    for (std::string_view tail : {"", "　午後5時", " (25:00)", "(1)"})
        CHECK_EQ(kif(with("1 ７六歩(77)\nまで1手で封じ手" + std::string(tail) + "\n")).main_terminal()->unknown_name,
                 "封じ手");

    // Variations: past the main line's end they continue it; below the root
    // for 0; out of range with their number; their own terminals kept.
    CHECK_EQ(usi_moves(kif(with("1 ７六歩(77)\n2 ３四歩(33)\n変化：3手\n3 ２六歩(27)\n")), 0), "7g7f 3c3d 2g2f");
    // A block numbered 0 is put below the root beside the first main move, and its 投了 is a
    // terminal below the alternative's one move.
    GameRecord below_root = kif(with("1 ７六歩(77)\n変化：0手\n1 ２六歩(27)\n2 投了\n"));
    std::vector<NodeId> first(below_root.children(0).begin(), below_root.children(0).end());
    CHECK(first.size() == 2 && below_root.node_terminal(below_root.first_child(first[1])));
    CHECK_EQ(kif_error(with("1 ７六歩(77)\n変化：3手\n3 ２六歩(27)\n")),
             "invalid KIF line: variation start out of range: 3");

    const std::pair<std::string_view, std::string_view> errors[] = {
        // A move that cannot be played names its line.
        {"1 ７六歩(77)\n2 ７五歩(76)\n", "illegal move at index 1 (line 3: 2 ７五歩(76))"},
        {"1 ７六飛(77)\n", "illegal move at index 0 (line 2: 1 ７六飛(77))"},
        {"1 同　歩(77)\n", "invalid KIF move: 1 同　歩(77)"},
        {"1 ７六歩(7x)\n", "invalid KIF move: 1 ７六歩(7x)"},
        {"1 ７六歩(77) (99999999:00/00:00:00)\n", "invalid KIF move: 1 ７六歩(77) (99999999:00/00:00:00)"},
        {"1 ７六歩(77)\n変化：1手\n1 ７五歩(77)\n", "invalid KIF move: 1 ７五歩(77)"},
        {"1 ７六歩(77)\n読み筋\n", "invalid KIF line: 読み筋"},
    };
    for (const auto& [body, message] : errors) CHECK_EQ(kif_error(with(body)), message);
    // Program marks between the moves are passed over.
    CHECK_EQ(kif(with("&読み込み時表示\n1 ７六歩(77)\n")).main_line_ids().size(), size_t(1));
}

TEST(kif_time_texts) {
    // The common colon form is read in one pass; every neighbour of it goes
    // the general way (spaces, wide colons, signs, empty or long pieces).
    struct Case {
        std::string_view text;
        bool ok;
        std::optional<uint32_t> ms;
    };
    // Each further piece multiplies what came before by 60: 1:1:1:1 is 219661 s. The result must
    // fit 32 bits of milliseconds, so 71582:47, or 4294967 s, is the last that passes, and one
    // second more fails. Empty pieces are skipped and not read as zero, which makes 1::2 the same
    // as 1:02. A text without a time in it is accepted and gives none.
    const Case cases[] = {
        {"0:01", true, 1000},
        {"00:00:07", true, 7000},
        {"1:02:03", true, 3723000},
        {"1:1:1:1", true, 219661000},
        {"1193:02:47", true, 4294967000u},
        {"71582:47", true, 4294967000u},
        {"71582:48", false, std::nullopt},
        {"999999999", false, std::nullopt},
        {"0000000001", true, 1000},
        {"4294967296:5", true, 5000},
        {"0:00:00:00:01", true, 1000},
        {"1::2", true, 62000},
        {"1:02:", true, 62000},
        {"+1:00", true, 60000},
        {" 0:01", true, 1000},
        {"1：02", true, 62000},
        {"", true, std::nullopt},
        {"abc", true, std::nullopt},
    };
    for (const auto& c : cases) {
        KifTime t = parse_kif_time_text(c.text);
        // The time is compared only where success is expected, as a failed parse promises no
        // value.
        if (t.ok != c.ok || (c.ok && t.ms != c.ms)) {
            std::fprintf(stderr, "time text \"%s\"\n", std::string(c.text).c_str());
            CHECK(false);
        }
    }
}

TEST(kif_writer_texts) {
    GameRecord bare = *GameRecord::from_main_line(std::string(STARTPOS_SFEN), {}, std::nullopt);
    CHECK_EQ(kif_text(bare), "手数----指手---------消費時間--\n");
    // The terminal takes the next number after the last move, 1 here, while the closing sentence
    // counts the moves played, 0. Black is to move and resigns, so the sentence names 後手 as the
    // winner.
    GameRecord resign = *GameRecord::from_main_line(std::string(STARTPOS_SFEN), {},
                                                    SpecialMoveRecord{.kind = SpecialMoveKind::RESIGN, .result = GameResult::WHITE_WIN,
                                                                      .time_ms = 0u});
    CHECK_EQ(kif_text(resign), "手数----指手---------消費時間--\n   1 投了         ( 0:00/00:00:00)\nまで0手で後手の勝ち\n");

    auto play = [](std::vector<std::pair<std::string_view, std::optional<uint32_t>>> moves, std::string sfen) {
        std::vector<MoveRecord> records;
        for (auto [usi, ms] : moves) records.emplace_back(*move_from_usi(usi), ms);
        return *GameRecord::from_main_line(std::move(sfen), std::move(records), std::nullopt);
    };
    // 61500 ms is printed as 1:01, with the fraction cut off. The first figure counts minutes past
    // the hour, so 6000 s is 100:00, and the second is a total for the mover alone: 61.5 s and
    // 6000 s make 01:41:01. The move without a time prints none and leaves white's total at
    // 01:02:03.
    GameRecord timed = play({{"2g2f", 61500}, {"8c8d", 3723000}, {"2f2e", 6000000}, {"8d8e", std::nullopt},
                             {"2e2d", 0}, {"2c2d", 0}},
                            std::string(STARTPOS_SFEN));
    CHECK_EQ(kif_text(timed), "手数----指手---------消費時間--\n"
                               "   1 ２六歩(27)   ( 1:01/00:01:01)\n"
                               "   2 ８四歩(83)   (62:03/01:02:03)\n"
                               "   3 ２五歩(26)   (100:00/01:41:01)\n"
                               "   4 ８五歩(84)\n"
                               "   5 ２四歩(25)   ( 0:00/01:41:01)\n"
                               "   6 同　歩(23)   ( 0:00/01:02:03)\n");
    // After promoting on 3b the piece moves on as 成銀, so the text tells a silver that promotes,
    // 銀成, from a promoted silver that moves.
    GameRecord silver = play({{"4c3b+", std::nullopt}, {"5a5b", std::nullopt}, {"3b3a", std::nullopt}},
                             "4k4/9/5S3/9/9/9/9/9/4K4 b 18P 1");
    // The name holds line breaks and a line shaped like a move. Each break is expected as a space,
    // which keeps the header on one line so that a reader cannot take its second part for a move.
    silver.metadata.black_player = "太郎\n   1 ５五角打\r二";
    silver.metadata.time_control = TimeControl{3600, 30, 0};
    silver.metadata.attributes = {{"戦型", "相掛かり"}, {"手合割", "平手"}};
    std::string text = kif_text(silver);
    CHECK(text.find("持ち時間：1時間0分秒読み30秒\n先手：太郎    1 ５五角打 二\n戦型：相掛かり\n手合割：平手\n後手の持駒：なし\n") !=
          std::string::npos);
    CHECK(text.find("先手の持駒：歩十八\n先手番\n") != std::string::npos);
    CHECK(text.find("   1 ３二銀成(43)\n   2 ５二玉(51)\n   3 ３一成銀(32)\n") != std::string::npos);

    // A variation move that cannot be played is refused with its ply.
    GameRecord bad = play({{"7g7f", std::nullopt}}, std::string(STARTPOS_SFEN));
    bad.add_variation_line(0, {MoveRecord(*move_from_usi("7f7e"))});
    CHECK_EQ(kif_text(bad), "<error invalid KIF move: illegal variation move at ply 1>");
    GameRecord illegal = play({{"7g7e", std::nullopt}}, std::string(STARTPOS_SFEN));
    CHECK_EQ(kif_text(illegal), "<error illegal move at index 0>");
}

TEST(ki2_reader_cases) {
    // Moves are separated here without the marks for black and white, and a wide space between
    // them is passed over.
    CHECK_EQ(usi_moves(ki2("７六歩３四歩　２六歩\n"), 0), "7g7f 3c3d 2g2f");
    // A refused text leaves the output as it was.
    std::optional<GameRecord> r;
    // The third move is black's again and no pawn of his can reach 7f, where one already stands,
    // so the text names no move at all.
    auto twice = parse_ki2_str("▲７六歩△３四歩\n７六歩\n", r);
    CHECK(twice && twice->display() == "invalid KI2 move: ７六歩" && !r);
    // Here the origin in brackets settles which piece is meant, so the move is understood and then
    // refused as illegal, with its index and line.
    auto illegal = parse_ki2_str("▲７六歩△３四歩\n▲７四歩(76)\n", r);
    CHECK(illegal && illegal->display() == "illegal move at index 2 (line 2: ▲７四歩(76))" && !r);
    // Dragons on 6f and 5i can both reach 5e, and the bishop in hand is the only black one.
    constexpr std::string_view DRAGONS = "後手の持駒：なし\n  ９ ８ ７ ６ ５ ４ ３ ２ １\n+---------------------------+\n"
                                         "| ・ ・ ・ ・v玉 ・ ・ ・ ・|一\n| ・ ・ ・ ・ ・ ・ ・ ・ ・|二\n"
                                         "| ・ ・ ・ ・ ・ ・ ・ ・ ・|三\n| ・ ・ ・ ・ ・ ・ ・ ・ ・|四\n"
                                         "| ・ ・ ・ ・ ・ ・ ・ ・ ・|五\n| ・ ・ ・ 龍 ・ ・ ・ ・ ・|六\n"
                                         "| ・ ・ ・ ・ ・ ・ ・ ・ ・|七\n| ・ ・ ・ ・ ・ ・ ・ ・ ・|八\n"
                                         "| ・ ・ ・ ・ 龍 ・ ・ ・ 玉|九\n+---------------------------+\n先手の持駒：角\n";
    // Without a word or an origin, ５五龍 fits both dragons and the expected choice is the one on 6f.
    // The spelling 竜 is taken for 龍. A bishop move without 打 becomes a drop, as no bishop stands
    // on the board.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"▲５五龍", "6f5e"}, {"▲５五龍右", "5i5e"}, {"▲５五竜左", "6f5e"}, {"▲５八龍行", "5i5h"},
        {"▲５五龍(59)", "5i5e"}, {"▲３三角", "B*3c"}, {"▲５五角打", "B*5e"},
    };
    for (auto [move, usi] : cases) {
        GameRecord g = ki2(std::string(DRAGONS) + std::string(move) + "\n");
        CHECK_EQ(usi_moves(g, 0), usi);
    }
    // Evaluations read as the writer writes them; variations after the
    // closing sentence are read, each with its own ending.
    GameRecord v = ki2("▲７六歩\n**評価値=88\n△３四歩\nまで2手で中断\n\n変化：2手\n△８四歩\nまで2手で後手の反則負け\n");
    auto main = v.main_line_ids();
    CHECK(v.node_move(main[0])->engine_info()->eval->value == 88);
    std::vector<NodeId> alt(v.children(main[0]).begin(), v.children(main[0]).end());
    CHECK(alt.size() == 2 && v.node_terminal(v.first_child(alt[1]))->result == GameResult::BLACK_WIN_BY_ILLEGAL_MOVE);
}

TEST(bod_diagrams) {
    // The nine pawns of each side are off the board and all eighteen are in black's hand, which
    // tests a count above ten beside an empty hand for white.
    std::string bod = board_to_bod(load("lnsgkgsnl/1r5b1/9/9/9/9/9/1B5R1/LNSGKGSNL b 18P 1"));
    CHECK(bod.starts_with("後手の持駒：なし\n  ９ ８ ７ ６ ５ ４ ３ ２ １\n+---------------------------+\n"
                          "|v香v桂v銀v金v玉v金v銀v桂v香|一\n"));
    CHECK(bod.ends_with("| 香 桂 銀 金 玉 金 銀 桂 香|九\n+---------------------------+\n先手の持駒：歩十八"));
    Position pos = load(STARTPOS_SFEN);
    // No move has been played yet, so there is no closing line and the two diagrams must be equal.
    CHECK_EQ(*board_to_bod_with_last_move(pos), board_to_bod(pos));
    for (auto usi : {"2g2f", "8c8d", "2f2e", "8d8e", "2e2d", "2c2d"}) {
        Move32 m = pos.move32_from_move(*move_from_usi(usi));
        CHECK(pos.apply_if_legal(m));
    }
    // A recapture names its square in a diagram that stands alone.
    std::string after = *board_to_bod_with_last_move(pos);
    CHECK(after.starts_with("後手の持駒：歩\n"));
    CHECK(after.ends_with("先手の持駒：なし\n\n手数＝6\u3000△２四歩\u3000まで"));
}
