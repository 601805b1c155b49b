/*
 * Checks that CSA game text turns into a GameRecord and that a GameRecord turns back into CSA text
 * without losing what CSA can hold. The tests lean on a few helpers: text goes through read_csa,
 * the record is flattened by summary or compared field by field, and check_round_trip writes it
 * and reads it again. Expected values sit in tables of cases, so a change in behaviour shows up as
 * one differing row. Round trips start from a record that itself came out of the reader, because
 * the writer drops what CSA cannot express, such as variations and search depth.
 */
#include <optional>
#include <random>
#include <string>

#include "check.h"
#include "corpus.h"
#include "playouts.h"
#include "positions.h"
#include "records/formats/csa_reader.h"
#include "records/formats/csa_writer.h"

using namespace zelkor;

namespace {

// summary leaves this start out of its text, so an even game begins straight with its moves. The
// string ends in "b - 1", and the marker test further down relies on the side letter being the
// fifth character from the end.
const std::string STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";

// For texts that must parse. An error is printed and fails the CHECK; the "?" record only gives
// the function something to return, since the optional may then be empty. Texts that are meant to
// fail call parse_csa_str directly.
GameRecord read_csa(std::string_view text) {
    std::optional<GameRecord> r;
    auto e = parse_csa_str(text, r);
    if (e) std::fprintf(stderr, "unexpected error: %s\n", e->display().c_str());
    CHECK(!e);
    return r ? std::move(*r) : *GameRecord::from_main_line("?", {}, std::nullopt);
}

// For records that must be writable: one the writer refuses, say for an illegal move, fails the
// CHECK here. Tests that expect a refusal call write_csa themselves.
std::string write(const GameRecord& r) {
    std::string out;
    auto e = write_csa(r, out);
    if (e) std::fprintf(stderr, "unexpected error: %s\n", e->display().c_str());
    CHECK(!e);
    return out;
}

// The main line in one line of text: "7g7f@12000 e100 pv'...' 'comment' |
// RESIGN BLACK_WIN @5000 'comment'", the start SFEN first when it is not
// the even game.
std::string summary(const GameRecord& r) {
    std::string s;
    // Moves and terminal each bring their own leading space, so another start followed at once by
    // a terminal shows two bars: "... w - 1 | | RESIGN BLACK_WIN".
    if (r.init_position_sfen() != STARTPOS) s += r.init_position_sfen() + " |";
    for (NodeId id : r.main_line_ids()) {
        const MoveRecord& m = *r.node_move(id);
        s += ' ';
        s += move_to_usi(m.move()).view();
        // The test is for presence, not for value: a time of zero still prints, as "@0".
        if (m.time_ms()) s += "@" + std::to_string(*m.time_ms());
        if (std::optional<MoveEngineInfo> info = m.engine_info()) {
            if (info->eval) s += " e" + std::to_string(info->eval->value);
            // std::get throws if an extra is not a string. That suits records from the CSA reader,
            // which keeps "pv" as text, but not a record with extras of another type.
            for (const auto& [k, v] : info->extras()) s += " " + k + "'" + std::get<std::string>(v) + "'";
        }
        if (m.comment()) s += " '" + std::string(*m.comment()) + "'";
    }
    // A null terminal means the game simply stops after its last move, and then no bar is printed.
    if (const SpecialMoveRecord* t = r.main_terminal()) {
        s += " | ";
        s += special_move_kind_name(t->kind);
        // The name is filled for markers without a kind of their own: "%%FOO" prints UNKNOWN:FOO,
        // while a bare "%" has no name and prints UNKNOWN alone.
        if (!t->unknown_name.empty()) s += ":" + t->unknown_name;
        s += " ";
        s += game_result_name(t->result);
        if (t->time_ms) s += " @" + std::to_string(*t->time_ms);
        if (t->comment) s += " '" + *t->comment + "'";
    }
    return s;
}

// Written and read back: the same record.
void check_round_trip(const GameRecord& r) {
    // Pass a record that was read from CSA. One built by hand may hold a depth, a variation or a
    // terminal that CSA cannot say, and would differ after the first pass although reader and
    // writer do their work.
    std::string text = write(r);
    GameRecord back = read_csa(text);
    CHECK(back == r);
    if (!(back == r)) std::fprintf(stderr, "%s\n--- read back as\n%s\n", summary(r).c_str(), summary(back).c_str());
}

}  // namespace

// Every corpus file as a person reads it, and written back to the same
// record.
TEST(csa_corpus_files) {
    const char* const HIRATE = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";
    // Stands for "no time given". Zero will not do, since some files give the end a time of 0, and
    // that must stay apart from an absent one.
    constexpr uint32_t NO_TIME = UINT32_MAX;
    struct Row {
        const char* file;
        const char* encoding;
        const char* sfen;
        size_t moves;
        const char* terminal;  // "KIND RESULT", "" for none
        uint32_t terminal_ms;
        // For the players and the date, nullptr means the field must be absent, which is not the
        // same as present and empty.
        const char* black;
        const char* white;
        const char* start_date;
        // evals and commented count moves, not statements: a move with three comment lines adds
        // one.
        size_t evals;
        size_t commented;
        const char* last_move;
    };
    // The number of moves tells who resigned: after 173 moves from the even game white is to move,
    // so RESIGN goes with BLACK_WIN, and after 158 black is to move, so it goes with WHITE_WIN.
    // Where the SFEN says "w", white moves first and the parity is the other way round.
    const Row rows[] = {
        {"csa2005_gps_vs_kshogi_timeleft.csa", "ASCII", HIRATE, 173, "RESIGN BLACK_WIN", NO_TIME, "sente", "gote",
         nullptr, 0, 173, "7c8d+"},
        {"csa2005_yamada_vs_gps_eucjp_padded.csa", "EUC-JP", HIRATE, 107, "RESIGN BLACK_WIN", NO_TIME, "gps",
         "山田将棋 Version 2.18 (LEVEL5)", nullptr, 0, 107, "N*8e"},
        {"csa_standard_example.csa", "CP932", HIRATE, 2, "INTERRUPT PAUSED", NO_TIME, "NAKAHARA", "YONENAGA",
         "2003/05/03 10:30:00", 0, 0, "3c3d"},
        {"csa_standard_example_noeol.csa", "CP932", HIRATE, 2, "INTERRUPT PAUSED", NO_TIME, "NAKAHARA", "YONENAGA",
         "2003/05/03 10:30:00", 0, 0, "3c3d"},
        // The illegal move that lost the game is not in the file, nor any terminal.
        {"floodgate2008_uchifuzume_sjis_comments.csa", "CP932", HIRATE, 103, "", NO_TIME, "usapyon-on-note",
         "KShogi900", "2008/02/17 02:00:08", 103, 1, "7g6f"},
        {"floodgate2010_gps_toryo.csa", "ASCII", HIRATE, 158, "RESIGN WHITE_WIN", NO_TIME, "gps_normal", "gps_l",
         "2010/05/07 12:00:00", 146, 0, "N*7f"},
        {"floodgate2016_v2_evals_toryo.csa", "ASCII", HIRATE, 196, "RESIGN WHITE_WIN", NO_TIME, "Titanda_L",
         "HarrySan", "2016/06/14 03:30:03", 196, 0, "G*6h"},
        {"gps2007_sennichite_no_terminal.csa", "ASCII", HIRATE, 110, "", NO_TIME, "test", "gps",
         "2007/08/22 03:17:40", 54, 1, "4f3e"},
        {"kfw708_8mai_PI_handicap_chudan.csa", "CP932", "3gkg3/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1", 25,
         "INTERRUPT PAUSED", 39000, "shitate", "uwate", "2014/10/13 18:51:20", 0, 0, "4c3d"},
        {"kfw708_8mai_board_handicap_chudan.csa", "CP932", "3gkg3/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
         25, "INTERRUPT PAUSED", 39000, "shitate", "uwate", "2014/10/13 18:51:20", 0, 0, "4c3d"},
        // Piece by piece without rows: the board starts empty.
        {"kfw708_9fu_komabetsu_no_rows.csa", "CP932", "7pk/7p1/7p1/7p1/7p1/7p1/7p1/7p1/7p1 b 4L2R4n4s 1", 61,
         "MATE BLACK_WIN", 4000, "shitate", "uwate", "2014/10/14 01:15:29", 0, 0, "R*1d"},
        {"kfw708_9fu_tsume_hands_tsumi.csa", "CP932", "7pk/7p1/7p1/7p1/7p1/7p1/7p1/7p1/7p1 b 4L2R4n4s 1", 61,
         "MATE BLACK_WIN", 4000, "shitate", "uwate", "2014/10/14 01:15:29", 0, 0, "R*1d"},
        // Black, to move, fouls and loses.
        {"kfw708_illegal_move.csa", "CP932", HIRATE, 2, "FOUL_LOSE WHITE_WIN_BY_ILLEGAL_MOVE", 0, "sent0", "gote",
         "2014/10/22 12:36:56", 0, 0, "3c3d"},
        // White fouled; black, to move, wins.
        {"kfw708_minus_illegal_action.csa", "CP932", HIRATE, 2, "FOUL_WIN BLACK_WIN_BY_ILLEGAL_MOVE", 0, nullptr,
         nullptr, "2014/10/22 12:37:21", 0, 0, "3c3d"},
        {"kfw771_kiou2025_sennichite_utf8.csa", "UTF-8", HIRATE, 96, "REPETITION_DRAW DRAW_BY_REPETITION", 0,
         "藤井聡太棋王", "増田康宏八段", "2025/03/02 09:00", 0, 81, "4a4d"},
        {"shogihome_v3_utf8_PI.csa", "UTF-8", HIRATE, 15, "", NO_TIME, nullptr, nullptr, "13:28:35", 0, 0, "7g7f"},
        {"shogiserver2006_256moves_no_terminal.csa", "ASCII", HIRATE, 256, "", NO_TIME, "gps9_p", "gps8_pgsklp",
         "2006/04/28 07:00:35", 256, 0, "4g5f+"},
        // White declared, the server judged the declaration illegal: black wins.
        {"shogiserver2006_illegal_kachi.csa", "ASCII", HIRATE, 315, "FOUL_LOSE BLACK_WIN_BY_ILLEGAL_MOVE", NO_TIME,
         "gps9_p", "gps8_pgsklp", "2006/04/28 07:00:35", 315, 0, "4b4c"},
        {"shogiserver2020_dr1_kachi_dup_usi_pv.csa", "ASCII", HIRATE, 400,
         "ENTERING_OF_KING BLACK_WIN_BY_DECLARATION", 10000, "aobazero", "viper", "2020/07/19 20:10:37", 400, 0,
         "3f3g+"},
    };
    for (const Row& row : rows) {
        GameRecord r = read_csa(read_corpus_text(std::string("csa/") + row.file, row.encoding));
        std::vector<NodeId> line = r.main_line_ids();
        size_t evals = 0, commented = 0, timed = 0;
        for (NodeId id : line) {
            const MoveRecord& m = *r.node_move(id);
            // The right side is a bool, so each move adds 0 or 1, and the first test guards the
            // optional before its eval is looked at.
            evals += m.engine_info() && m.engine_info()->eval;
            commented += m.comment().has_value();
            timed += m.time_ms().has_value();
        }
        std::string terminal;
        uint32_t terminal_ms = NO_TIME;
        if (const SpecialMoveRecord* t = r.main_terminal()) {
            terminal = std::string(special_move_kind_name(t->kind)) + " " + std::string(game_result_name(t->result));
            terminal_ms = t->time_ms.value_or(NO_TIME);
        }
        // Turns the table's nullptr into nullopt, so that an absent field and an empty string
        // compare as different.
        auto opt = [](const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; };
        // One condition for the whole row, so a failure prints its file once with the summary. The
        // order matters at the end: !line.empty() has to come before line.back(), which is
        // undefined on an empty vector. Comparing timed with the move count means that each move
        // in these files must carry a time, even where the end has none.
        bool ok = r.init_position_sfen() == row.sfen && line.size() == row.moves && terminal == row.terminal &&
                  terminal_ms == row.terminal_ms && r.metadata.black_player == opt(row.black) &&
                  r.metadata.white_player == opt(row.white) && r.metadata.start_date == opt(row.start_date) &&
                  evals == row.evals && commented == row.commented && timed == row.moves && !line.empty() &&
                  move_to_usi(r.node_move(line.back())->move()).view() == row.last_move;
        if (!ok) std::fprintf(stderr, "corpus row %s: %s\n", row.file, summary(r).substr(0, 300).c_str());
        CHECK(ok);
        check_round_trip(r);
    }

    // A few values from inside the files.
    GameRecord example = read_csa(read_corpus_text("csa/csa_standard_example.csa", "CP932"));
    // Times are in milliseconds, so 12 seconds show as @12000. The dashes belong to the terminal
    // and not to the last move, which is why they stand after the bar.
    CHECK_EQ(summary(example), " 2g2f@12000 3c3d@6000 | INTERRUPT PAUSED '---------------------------------------------------------'");
    CHECK_EQ(example.metadata.event.value_or(""), "13th World Computer Shogi Championship");
    // The first number counts seconds: 25 minutes make 1500.
    CHECK((example.metadata.time_control == TimeControl{1500, 0, 0}));
    CHECK_EQ(example.metadata.attributes.at("OPENING"), "YAGURA");
    CHECK(example.metadata.comment->starts_with("----------棋譜ファイルの例\"example.csa\"-----------------\nバージョン\n"));

    GameRecord floodgate = read_csa(read_corpus_text("csa/floodgate2016_v2_evals_toryo.csa", "ASCII"));
    const MoveRecord& last = *floodgate.node_move(floodgate.main_line_ids().back());
    CHECK_EQ(last.engine_info()->eval->value, -32768);  // -100000, a mate score, saturated
    // Index 192 is the 193rd move. Black moves at even indexes in an even game, so this one is
    // black's and its pv opens with white's reply, -0067FU. The pv stays text in CSA notation and
    // is not turned into moves.
    const MoveRecord& pv_move = *floodgate.node_move(floodgate.main_line_ids()[192]);
    CHECK((pv_move.engine_info()->extras() == MoveEngineExtras{{"pv", std::string("-0067FU +6858OU -0068KI")}}));
    CHECK(floodgate.main_terminal()->comment->ends_with("summary:toryo:Titanda_L lose:HarrySan win\n$END_TIME:2016/06/14 04:19:38"));

    // Several comment statements after one move all stay.
    GameRecord padded = read_csa(read_corpus_text("csa/csa2005_yamada_vs_gps_eucjp_padded.csa", "EUC-JP"));
    // The parts are joined in order with a line break between them, and the two spaces inside the
    // third are kept.
    CHECK_EQ(*padded.node_move(padded.main_line_ids()[0])->comment(), "T0\n7776\n1手目  ▲7六歩");

    // A marker written twice: the comments after the second still belong to the game's end.
    GameRecord kachi = read_csa(read_corpus_text("csa/shogiserver2020_dr1_kachi_dup_usi_pv.csa", "ASCII"));
    CHECK(kachi.main_terminal()->comment->starts_with("-5000 win\nP1+NG+TO"));
    CHECK(kachi.main_terminal()->comment->ends_with("$END_TIME:2020/07/19 20:56:29"));

    // "4時間" is no CSA time limit, but reads as what it says.
    GameRecord kiou = read_csa(read_corpus_text("csa/kfw771_kiou2025_sennichite_utf8.csa", "UTF-8"));
    // 4 hours are 4 * 3600 = 14400 seconds, and the other two numbers stay 0.
    CHECK((kiou.metadata.time_control == TimeControl{14400, 0, 0}));
}

// One statement at a time: what each kind of line does to the record.
TEST(csa_statements) {
    struct Case {
        const char* text;
        const char* want;
    };
    // A later time replaces an earlier one: T3 and then TT4 gives 4000. T1:30 is 90 seconds and
    // T0.25 is 250 ms. T12abc is no number and T99999999 would be 99999999000 ms, more than 32
    // bits hold; both leave the move without a time. A new "'** " line replaces score and pv
    // together, so 120 with a pv and then -5 leaves e-5 alone, while "'**評価値=50" changes the score
    // and keeps the pv. A score of 70000 is cut to 32767.
    const Case cases[] = {
        {"PI\n+\n+7776FU,T12\n-3334FU\nT1:30\n", " 7g7f@12000 3c3d@90000"},
        {"+\n+7776FU\nT=5\n+2726FU\n", "line 4: move of the side not to move at index 1: +2726FU"},
        {"+7776FU\nT3\nTT4\n'a\n'*b\n'**c\n", " 7g7f@4000 'a\nb\n*c'"},
        {"+7776FU\n'**評価値=100\n'** 評価値=100\n'**評価値=abc\n", " 7g7f e100 '* 評価値=100'"},
        {"+7776FU\n'** 120 -3334FU +2726FU\n'** -5\n", " 7g7f e-5"},
        {"+7776FU\n'** 70000 8c8d\n'**120\n", " 7g7f e32767 pv'8c8d' '*120'"},
        {"+7776FU\n'** 120 -3334FU\n'**評価値=50\n'c\n-3334FU\n'** -7 +2726FU\n",
         " 7g7f e50 pv'-3334FU' 'c' 3c3d e-7 pv'+2726FU'"},
        {"+7776FU\nT1.5\n-3334FU\nT0.25\n", " 7g7f@1500 3c3d@250"},
        {"+7776FU\nT12abc\nT99999999\n", " 7g7f"},
        {"+7776FU,T1\n%TORYO,T5\n'*one\n'two\n%TORYO\n'three\n+2726FU\n'four\n",
         " 7g7f@1000 | RESIGN BLACK_WIN @5000 'one\ntwo\nthree'"},
        {"+\n+7776FU\n%TIME_UP\n", " 7g7f | TIMEOUT BLACK_WIN_BY_TIMEOUT"},
        {"%TIME_UP\n", " | TIMEOUT WHITE_WIN_BY_TIMEOUT"},
        {"%%FOO\n", " | UNKNOWN:FOO PAUSED"},
        {"-\n%TORYO\n", "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1 | | RESIGN BLACK_WIN"},
        {"\xEF\xBB\xBF+7776FU\r\n-3334FU\r-2726FU\n", "line 3: move of the side not to move at index 2: -2726FU"},
        {"X\nV2.2\nT5\n+7776FU\nX\n", "line 5: invalid CSA line: X"},
        {"+7776FU\n+2726\n", "line 2: invalid CSA move line: +2726"},
        {"+7776FU\n-3334FU,+7775FU\n", "line 2: illegal move at index 2: +7775FU"},
        {"+7776KA\n", "line 1: illegal move at index 0: +7776KA"},
        {"+7776FU\n$END_TIME:2020/01/01\n-3334FU\n", " 7g7f 3c3d"},
        {"+7776FU\nN+late\n", "line 2: invalid CSA line: N+late"},
    };
    for (const Case& c : cases) {
        // A fresh optional for each case, so that the record of an earlier case cannot be mistaken
        // for this one's.
        std::optional<GameRecord> r;
        auto e = parse_csa_str(c.text, r);
        // The record is looked at only when there is no error, since otherwise the optional need
        // not hold one.
        std::string got = e ? e->display() : summary(*r);
        if (got != c.want) std::fprintf(stderr, "text %s\n", c.text);
        CHECK_EQ(got, c.want);
    }
}

// Each marker with each side to move.
TEST(csa_terminal_markers) {
    // No moves are made, so the "+" or "-" line alone decides who is to move. The two columns give
    // kind and result for either side.
    struct Case {
        const char* marker;
        const char* black_to_move;
        const char* white_to_move;
    };
    // The kind is told from the side to move, the result by colour. With "%+ILLEGAL_ACTION" black
    // fouled: black to move gives FOUL_LOSE, white to move FOUL_WIN, and white wins both times.
    // The "illegal kachi" comment turns a declaration into a foul of the side that declared; the
    // names in it do not count, as the same "b lose" line gives a loss for white when white is to
    // move. Unknown names end in PAUSED, except ERROR, which has its own result.
    const Case cases[] = {
        {"%CHUDAN", "INTERRUPT PAUSED", "INTERRUPT PAUSED"},
        {"%TORYO", "RESIGN WHITE_WIN", "RESIGN BLACK_WIN"},
        {"%MAX_MOVES", "MAX_MOVES DRAW_BY_MAX_PLIES", "MAX_MOVES DRAW_BY_MAX_PLIES"},
        {"%JISHOGI", "IMPASSE DRAW_BY_IMPASSE", "IMPASSE DRAW_BY_IMPASSE"},
        {"%HIKIWAKE", "DRAW DRAW_BY_IMPASSE", "DRAW DRAW_BY_IMPASSE"},
        {"%SENNICHITE", "REPETITION_DRAW DRAW_BY_REPETITION", "REPETITION_DRAW DRAW_BY_REPETITION"},
        {"%TSUMI", "MATE WHITE_WIN", "MATE BLACK_WIN"},
        {"%FUZUMI", "NO_MATE PAUSED", "NO_MATE PAUSED"},
        {"%TIME_UP", "TIMEOUT WHITE_WIN_BY_TIMEOUT", "TIMEOUT BLACK_WIN_BY_TIMEOUT"},
        // The side to move fouled.
        {"%ILLEGAL_MOVE", "FOUL_LOSE WHITE_WIN_BY_ILLEGAL_MOVE", "FOUL_LOSE BLACK_WIN_BY_ILLEGAL_MOVE"},
        // The sign names who fouled, whoever is to move.
        {"%+ILLEGAL_ACTION", "FOUL_LOSE WHITE_WIN_BY_ILLEGAL_MOVE", "FOUL_WIN WHITE_WIN_BY_ILLEGAL_MOVE"},
        {"%-ILLEGAL_ACTION", "FOUL_WIN BLACK_WIN_BY_ILLEGAL_MOVE", "FOUL_LOSE BLACK_WIN_BY_ILLEGAL_MOVE"},
        {"%KACHI", "ENTERING_OF_KING BLACK_WIN_BY_DECLARATION", "ENTERING_OF_KING WHITE_WIN_BY_DECLARATION"},
        {"%KACHI\n'summary:illegal kachi:b lose:w win", "FOUL_LOSE WHITE_WIN_BY_ILLEGAL_MOVE",
         "FOUL_LOSE BLACK_WIN_BY_ILLEGAL_MOVE"},
        {"%ERROR", "UNKNOWN:ERROR ERROR", "UNKNOWN:ERROR ERROR"},
        {"%MATTA", "UNKNOWN:MATTA PAUSED", "UNKNOWN:MATTA PAUSED"},
        {"%", "UNKNOWN PAUSED", "UNKNOWN PAUSED"},
    };
    for (const Case& c : cases)
        for (Color side : {BLACK, WHITE}) {
            std::string text = side == BLACK ? "+\n" : "-\n";
            GameRecord r = read_csa(text + c.marker + "\n");
            const SpecialMoveRecord& t = *r.main_terminal();
            std::string got = std::string(special_move_kind_name(t.kind)) +
                              (t.unknown_name.empty() ? "" : ":" + t.unknown_name) + " " +
                              std::string(game_result_name(t.result));
            CHECK_EQ(got, side == BLACK ? c.black_to_move : c.white_to_move);
            // raw keeps the marker as written, percent sign included. One case has a comment line
            // behind its marker, so the expected text is cut at the line break; where there is
            // none, find gives npos and substr keeps the whole marker.
            CHECK_EQ(t.raw.value_or(""), std::string_view(c.marker).substr(0, std::string_view(c.marker).find('\n')));
            check_round_trip(r);
        }
}

TEST(csa_header) {
    // Comment lines before the first move form the header comment, also the one after the side
    // line. The encoding line and the empty comment add nothing to it, and a space or a "*" after
    // the quote is dropped. Keys and values are trimmed, so "$SITE : Si " gives Si, and $NOCOLON
    // is skipped. A name line is not split at its comma.
    GameRecord r = read_csa(
        "'CSA encoding=UTF-8\nV2.2\n' first\n'*second\n'\nN+Black, with a comma\nN-\n$EVENT:Ev\n$SITE : Si \n"
        "$START_TIME:2020/01/01\n$END_TIME:2020/01/02\n$JISHOGI:27\n$MAX_MOVES:+256\n$TIME+:600+10+0\n"
        "$TIME-:00:05+30\n$TIME:1:30+30\n$OPENING:YAGURA\n$OPENING:AIGAKARI\n$NOCOLON\n$TIME_LIMIT:30\n"
        "$MAX_MOVES:many\nPI\n+\n'after the side line\n+7776FU\n");
    const GameRecordMetadata& m = r.metadata;
    CHECK_EQ(m.comment.value_or(""), "first\nsecond\nafter the side line");
    CHECK_EQ(m.black_player.value_or(""), "Black, with a comma");
    // "N-" with nothing behind it sets an empty name. Comparing with an empty string also fails if
    // the field is absent, which value_or("") would hide.
    CHECK(m.white_player == std::string());
    CHECK(m.event == "Ev" && m.site == "Si" && m.start_date == "2020/01/01" && m.end_date == "2020/01/02");
    CHECK(m.impasse_rule == "27");
    CHECK((m.black_time_control == TimeControl{600, 10, 0}));
    // "00:05+30" is hours and minutes, then seconds after the plus: 5 * 60 = 300 and 30.
    CHECK((m.white_time_control == TimeControl{300, 30, 0}));
    // Values that read as nothing clear their field and stay as attributes.
    CHECK(!m.time_control && !m.max_moves);
    // The order of the lines matters: $TIME:1:30+30 and $MAX_MOVES:+256 come first, then
    // $TIME_LIMIT:30 and $MAX_MOVES:many undo them. Of the two $OPENING lines the last one stays.
    CHECK((m.attributes == (std::map<std::string, std::string, std::less<>>{
                              {"MAX_MOVES", "many"}, {"OPENING", "AIGAKARI"}, {"TIME_LIMIT", "30"}})));
    check_round_trip(r);

    // The other way round, a bad value and then a good one. The good value fills the field and
    // takes the bad one out of the attributes. $TIME does this for $TIME_LIMIT too, since both set
    // the same time control.
    GameRecord later = read_csa("$TIME_LIMIT:junk\n$TIME:600+10+5\n$MAX_MOVES:x\n$MAX_MOVES:300\n");
    CHECK((later.metadata.time_control == TimeControl{600, 10, 5}));
    CHECK(later.metadata.max_moves == 300u && later.metadata.attributes.empty());
}

TEST(csa_start_positions) {
    struct Case {
        // "00AL" hands over what is left of the full set: with white given two pawns first, where
        // 00TO counts as a pawn in hand, black gets 18 - 2 = 16 pawns and the other pieces. A king
        // cannot be in hand, so P+00OU is an error.
        const char* text;
        const char* want;  // the start SFEN, or the error
    };
    // Squares are file, then rank, so 82HI takes white's rook off 8b. A second PI line does
    // nothing: PI22KA after the first leaves the bishop in place, and PI82HI after rows does not
    // bring the even game back. Ranks without a row are empty. A row may be loosely spaced and may
    // stop early, but a leftover character, as in "P1-KY-KE?", is an error.
    const Case cases[] = {
        {"PI82HI22KA\n-\n", "lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"},
        {"PI82H\n", "line 1: invalid CSA board line: PI82H"},
        {"PI00KA0AXX82HI\nPI22KA\n", "lnsgkgsnl/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"},
        {"P1-KY-KE-GI-KI-OU-KI-GI-KE-KY\nP9+KY+KE+GI+KI+OU+KI+GI+KE+KY\n", "lnsgkgsnl/9/9/9/9/9/9/9/LNSGKGSNL b - 1"},
        {"P1 -KY -KE * * -OU\nP5 *  *  *  * +TO\nPI82HI\n", "ln2k4/9/9/9/4+P4/9/9/9/9 b - 1"},
        {"P1-KY-KE?\n", "line 1: invalid CSA board line: P1-KY-KE?"},
        {"P1-KY-XX\n", "line 1: invalid CSA board line: P1-KY-XX"},
        {"P5 *  * -\n", "line 1: invalid CSA board line: P5 *  * -"},
        {"P1 *  *  *  * -OU\nP9 *  *  *  * +OU\nP+00AL\n", "4k4/9/9/9/9/9/9/9/4K4 b 18P4L4N4S4G2B2R 1"},
        {"P1 *  *  *  * -OU\nP9 *  *  *  * +OU\nP-00FU00TO\nP+00AL\n", "4k4/9/9/9/9/9/9/9/4K4 b 16P4L4N4S4G2B2R2p 1"},
        {"P-51OU\nP+59OU00KA\n-\n", "4k4/9/9/9/9/9/9/9/4K4 w B 1"},
        {"PI\nP+55KA0011HI\n", "line 2: invalid CSA line: P+55KA0011HI"},
        {"PI\nP+00XX\n", "line 2: invalid CSA board line: P+00XX"},
        {"PI\nP-55XX\n", "line 2: invalid CSA board line: P-55XX"},
        {"PI\nP-5AKA\n", "line 2: invalid CSA board line: P-5AKA"},
        {"PI\nP+00OU\n", "line 2: invalid CSA board line: P+00OU"},
        {"PI\nPX\n", "line 2: invalid CSA line: PX"},
        {"P+00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU00FU"
         "00FU00FU00FU00FU00FU00FU\n",
         "SFEN parsing failed: invalid hand count for PieceType(1): 32"},
    };
    for (const Case& c : cases) {
        std::optional<GameRecord> r;
        auto e = parse_csa_str(c.text, r);
        // The case with 32 pawns in hand gets past the reading of its line and fails when the
        // start SFEN is parsed, so its message names no line.
        CHECK_EQ(e ? e->display() : r->init_position_sfen(), c.want);
    }
}

TEST(csa_writer_text) {
    // The blank line and the outer spaces of this comment are dropped on writing: it comes out as
    // two lines, '*good and '*move.
    auto r = *GameRecord::from_main_line(
        STARTPOS, {MoveRecord(*move_from_usi("7g7f"), 12000, "good\n\n  move  \n", std::nullopt)}, std::nullopt);
    // Ids 1 and 2 are the nodes of the first and second move; each new move hangs from the one
    // before it.
    r.add_main_child(1, MoveRecord(*move_from_usi("3c3d")));
    MoveEngineInfo info;
    info.eval = EngineScore{-120};
    info.set_extra("pv", "+2726FU");
    info.depth = 20;  // nothing in CSA holds a depth
    r.add_main_child(2, MoveRecord(*move_from_usi("2g2f"), 1500, std::nullopt, info));
    r.add_variation_line(1, {MoveRecord(*move_from_usi("8c8d"))});  // CSA has no variations
    // After three moves white is to move, so a win for black is just what %TORYO says there.
    r.set_main_terminal(SpecialMoveRecord{.kind = SpecialMoveKind::RESIGN, .result = GameResult::BLACK_WIN,
                                          .comment = "*bye", .time_ms = 5000});
    // Two of these lines would change their meaning behind a bare quote. "*star" would lose its
    // star on reading, so a space goes before it. "CSA encoding=SJIS" would be taken for the
    // encoding line, so a "*" goes before it.
    r.metadata.comment = "header\n*star\nCSA encoding=SJIS";
    r.metadata.black_player = "Sente";
    r.metadata.event = "Ev";
    r.metadata.time_control = TimeControl{5400, 30, 0};
    r.metadata.black_time_control = TimeControl{600, 10, 5};
    r.metadata.max_moves = 256;
    // The event field is set, so the EVENT attribute is not written and $EVENT appears once.
    r.metadata.attributes = {{"OPENING", "YAGURA"}, {"TIME", "shadowed"}, {"EVENT", "shadowed"}};
    // Times are written in seconds, with decimals only where needed: 12000 gives T12 and 1500
    // gives T1.5. The shared control of 5400 seconds comes out as hours and minutes, 01:30+30,
    // while black's own keeps plain seconds, 600+10+5.
    CHECK_EQ(write(r),
             "V3.0\n'header\n' *star\n'*CSA encoding=SJIS\nN+Sente\n$EVENT:Ev\n$TIME_LIMIT:01:30+30\n"
             "$TIME+:600+10+5\n$MAX_MOVES:256\n$OPENING:YAGURA\n$TIME:shadowed\nPI\n+\n+7776FU\nT12\n'*good\n"
             "'*move\n-3334FU\n+2726FU\nT1.5\n'** -120 +2726FU\n%TORYO\nT5\n' *bye\n");

    // Another start than the even game and the handicaps: position lines.
    auto handicap = *GameRecord::from_main_line("lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 2",
                                                {}, std::nullopt);
    // A control of zeros is present, not absent, so it still gets its line.
    handicap.metadata.time_control = TimeControl{0, 0, 0};
    // Each row has nine cells of three characters, with " * " for an empty square. Empty hands are
    // still written, as bare P+ and P- lines.
    CHECK_EQ(write(handicap),
             "V2.2\n$TIME_LIMIT:00:00+0\nP1-KY-KE-GI-KI-OU-KI-GI-KE-KY\nP2 *  *  *  *  *  *  *  *  * \n"
             "P3-FU-FU-FU-FU-FU-FU-FU-FU-FU\nP4 *  *  *  *  *  *  *  *  * \nP5 *  *  *  *  *  *  *  *  * \n"
             "P6 *  *  *  *  *  *  *  *  * \nP7+FU+FU+FU+FU+FU+FU+FU+FU+FU\nP8 * +KA *  *  *  *  * +HI * \n"
             "P9+KY+KE+GI+KI+OU+KI+GI+KE+KY\nP+\nP-\n-\n");
    // CSA has no place for the SFEN's move number: the start at 2 comes back as 1.
    CHECK_EQ(read_csa(write(handicap)).init_position_sfen(),
             "lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1");
    // An empty key ("$:30:03" reads so) is an attribute like any other,
    // also when there is no time control whose key it could be taken for.
    handicap.metadata.time_control.reset();
    handicap.metadata.attributes = {{"", "30:03"}};
    CHECK_EQ(read_csa(write(handicap)).metadata.attributes, handicap.metadata.attributes);

    Position pos = load("4k4/9/9/9/9/9/9/9/4K4 w 2P3L4N2S4GBRp2s2br 1");
    // There is one entry per piece in hand, pawns first and rooks last: 2P3L becomes 00FU twice
    // and 00KY three times. The text ends with the side to move and no line break, so a caller
    // must add one before going on.
    CHECK_EQ(position_to_csa(pos),
             "P1 *  *  *  * -OU *  *  *  * \nP2 *  *  *  *  *  *  *  *  * \nP3 *  *  *  *  *  *  *  *  * \n"
             "P4 *  *  *  *  *  *  *  *  * \nP5 *  *  *  *  *  *  *  *  * \nP6 *  *  *  *  *  *  *  *  * \n"
             "P7 *  *  *  *  *  *  *  *  * \nP8 *  *  *  *  *  *  *  *  * \nP9 *  *  *  * +OU *  *  *  * \n"
             "P+00FU00FU00KY00KY00KY00KE00KE00KE00KE00GI00GI00KI00KI00KI00KI00KA00HI\nP-00FU00GI00GI00KA00KA00HI\n-");

    // A failing write must leave its output alone, so a known value goes in first and is compared
    // after both failures.
    std::string out = "unchanged";
    // from_main_line takes the moves without trying them, and the writer finds the bad one: 7f7e
    // moves black's pawn on white's turn. Its index counts from 0.
    auto bad = *GameRecord::from_main_line(STARTPOS, {MoveRecord(*move_from_usi("7g7f")), MoveRecord(*move_from_usi("7f7e"))}, std::nullopt);
    CHECK_EQ(write_csa(bad, out)->display(), "illegal move at index 1");
    // The start is not checked on building either; it fails when the writer parses it.
    auto bad_sfen = *GameRecord::from_main_line("x", {}, std::nullopt);
    CHECK_EQ(write_csa(bad_sfen, out)->display(), "SFEN parsing failed: missing field: Turn");
    CHECK_EQ(out, "unchanged");
}

// A value with a line break would start a line of its own: a player named
// "A\n%TORYO" must not end the game.
TEST(csa_writer_values_stay_on_their_line) {
    auto r = *GameRecord::from_main_line(STARTPOS, {MoveRecord(*move_from_usi("7g7f"))}, std::nullopt);
    r.metadata.black_player = "A\n%TORYO";
    r.metadata.white_player = "B\r-3334FU";
    // In a value of one line each break character becomes one space, so this "\r\n" comes back as
    // two.
    r.metadata.event = "E\r\n'x";
    r.metadata.attributes = {{"K\nN+", "V\n+2726FU"}};
    // A comment may span lines, so here the break survives: each part is written as a comment line
    // of its own, and they come back joined by "\n" in place of the lone "\r".
    r.metadata.comment = "c\r%CHUDAN";
    MoveRecord m(*move_from_usi("3c3d"), std::nullopt, "x\r%TORYO", std::nullopt);
    m.update_engine_info([&](MoveEngineInfo& info) { info.eval = EngineScore{5}; });
    // This second update must keep the score set by the first; the summary below expects both.
    m.update_engine_info([&](MoveEngineInfo& info) { info.set_extra("pv", "p\n%TORYO"); });
    r.add_main_child(1, std::move(m));
    // A comma separates statements too, so it becomes a space like the line break. Left as it is,
    // it would make T9 a statement of its own.
    r.set_main_terminal(SpecialMoveRecord{.kind = SpecialMoveKind::UNKNOWN, .result = GameResult::PAUSED,
                                          .unknown_name = "X\n+2726FU,T9"});
    GameRecord back = read_csa(write(r));
    CHECK_EQ(summary(back), " 7g7f 3c3d e5 pv'p %TORYO' 'x\n%TORYO' | UNKNOWN:X +2726FU T9 PAUSED");
    CHECK(back.metadata.black_player == "A %TORYO" && back.metadata.white_player == "B -3334FU");
    CHECK(back.metadata.event == "E  'x" && back.metadata.comment == "c\n%CHUDAN");
    CHECK((back.metadata.attributes == std::map<std::string, std::string, std::less<>>{{"K N+", "V +2726FU"}}));
}

// Whatever the terminal, its winner comes back from CSA; terminals that a
// CSA marker says exactly come back whole.
TEST(csa_writer_keeps_every_winner) {
    const GameResult results[] = {GameResult::BLACK_WIN_BY_ILLEGAL_MOVE, GameResult::WHITE_WIN_BY_FORFEIT,
                                  GameResult::BLACK_WIN_BY_TRY_RULE, GameResult::WHITE_WIN,
                                  GameResult::DRAW_BY_IMPASSE, GameResult::PAUSED};
    for (int k = 0; k < int(SpecialMoveKind::SPECIAL_MOVE_KIND_NB); ++k)
        for (GameResult result : results)
            for (const char* sfen : {STARTPOS.c_str(), "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"}) {
                auto r = *GameRecord::from_main_line(sfen, {}, std::nullopt);
                r.set_main_terminal(SpecialMoveRecord{.kind = SpecialMoveKind(k), .result = result,
                                                      .unknown_name = k == int(SpecialMoveKind::UNKNOWN) ? "X" : ""});
                GameRecord back = read_csa(write(r));
                GameResult got = back.main_terminal()->result;
                // The exact result may change on the way, as when a forfeit comes back as a foul,
                // so only the winning side is compared. For a draw or a pause the two tests must
                // agree as well.
                CHECK(is_black_win(got) == is_black_win(result) && is_white_win(got) == is_white_win(result));
                // back is checked and not r: r may hold a kind without a marker in CSA, but what
                // the reader returned has to survive the next pass whole.
                check_round_trip(back);
            }

    // A foul or a forfeit from another format keeps its winner; the
    // markers chosen say so to any CSA reader.
    struct Case {
        SpecialMoveKind kind;
        GameResult result;
        Color side;
        const char* marker;
        const char* back;
    };
    // The marker has to give the right winner for the side to move; where the plain one would not,
    // a foul by the loser does. RESIGN with a white win and white to move cannot be %TORYO, which
    // would say that black won, so black is named as the one who fouled. A TRY win for black is
    // %KACHI with black to move, but %-ILLEGAL_ACTION with white to move. In the third row kind
    // and result disagree, and the result decides.
    const Case cases[] = {
        {SpecialMoveKind::FOUL_LOSE, GameResult::WHITE_WIN_BY_ILLEGAL_MOVE, BLACK, "%ILLEGAL_MOVE", "FOUL_LOSE"},
        {SpecialMoveKind::FOUL_WIN, GameResult::BLACK_WIN_BY_ILLEGAL_MOVE, BLACK, "%-ILLEGAL_ACTION", "FOUL_WIN"},
        {SpecialMoveKind::FOUL_WIN, GameResult::WHITE_WIN_BY_ILLEGAL_MOVE, BLACK, "%ILLEGAL_MOVE", "FOUL_LOSE"},
        {SpecialMoveKind::LOSE_BY_DEFAULT, GameResult::WHITE_WIN_BY_FORFEIT, BLACK, "%+ILLEGAL_ACTION", "FOUL_LOSE"},
        {SpecialMoveKind::WIN_BY_DEFAULT, GameResult::WHITE_WIN_BY_FORFEIT, WHITE, "%KACHI", "ENTERING_OF_KING"},
        {SpecialMoveKind::TRY, GameResult::BLACK_WIN_BY_TRY_RULE, BLACK, "%KACHI", "ENTERING_OF_KING"},
        {SpecialMoveKind::TRY, GameResult::BLACK_WIN_BY_TRY_RULE, WHITE, "%-ILLEGAL_ACTION", "FOUL_LOSE"},
        {SpecialMoveKind::RESIGN, GameResult::WHITE_WIN, WHITE, "%+ILLEGAL_ACTION", "FOUL_WIN"},
    };
    for (const Case& c : cases) {
        std::string sfen = STARTPOS;
        // The last five characters are "b - 1", so this index is the side letter.
        if (c.side == WHITE) sfen[sfen.size() - 5] = 'w';
        auto r = *GameRecord::from_main_line(sfen, {}, SpecialMoveRecord{.kind = c.kind, .result = c.result});
        std::string text = write(r);
        // These records have no terminal time or comment, so from the first "%" on the text is the
        // marker line and nothing else. If no marker were written, find would give npos and substr
        // would throw.
        CHECK_EQ(text.substr(text.find('%')), std::string(c.marker) + "\n");
        CHECK_EQ(special_move_kind_name(read_csa(text).main_terminal()->kind), c.back);
    }
}

// Random games from the even game, every handicap and other starts, with
// every kind of terminal: CSA, record, CSA and record again give the same
// record.
TEST(csa_round_trip_random_playouts) {
    // The fixed seed brings up the same numbers on each run, so a failing game can be repeated.
    std::mt19937_64 rng(5150);
    for (int game = 0; game < 120; ++game) {
        std::string sfen = playouts::STARTS[game % std::size(playouts::STARTS)];
        // Games 0, 7, 14 and so on ask for 450 plies, the others for 0 to 59.
        int plies = game % 7 == 0 ? 450 : int(rng() % 60);
        auto r = *GameRecord::from_main_line(sfen, playouts::random_noted_line(rng, sfen, plies), std::nullopt);
        // The modulus is one more than the number of kinds; the extra value stands for a game
        // without a terminal.
        auto kind = SpecialMoveKind(game % (int(SpecialMoveKind::SPECIAL_MOVE_KIND_NB) + 1));
        if (kind != SpecialMoveKind::SPECIAL_MOVE_KIND_NB) {
            // Kind and result are drawn independently and may contradict each other, so the writer
            // may have to choose a marker of another kind. That is why r is compared with once
            // only by its number of moves, and the full comparison is between once and its own
            // second pass.
            SpecialMoveRecord t{.kind = kind, .result = GAME_RESULTS[rng() % GAME_RESULTS.size()].result};
            if (kind == SpecialMoveKind::UNKNOWN) t.unknown_name = "UNKNOWN_END";
            if (rng() % 2) t.time_ms = uint32_t(rng() % 100) * 1000;
            if (rng() % 2) t.comment = "the end\nreally";
            r.set_main_terminal(std::move(t));
        }
        r.metadata.black_player = "先手";
        r.metadata.time_control = TimeControl{uint32_t(rng() % 7200), uint32_t(rng() % 60), uint32_t(rng() % 3)};
        GameRecord once = read_csa(write(r));
        CHECK_EQ(once.main_line_ids().size(), r.main_line_ids().size());
        check_round_trip(once);
    }
}
