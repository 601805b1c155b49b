/*
 * Checks the JKF writer and reader against texts and move trees worked out by hand. The writer
 * tests build a GameRecord from USI moves, export it to JSON text and compare the whole text or a
 * part cut out of it. The reader tests go the other way: they put together a JsonValue document
 * with short helpers, read it into a record and flatten that record into one line. Errors are
 * compared through their display text, so a table can hold results and messages side by side. The
 * tests share constants and helpers but no changing state.
 */
#include <optional>
#include <string>

#include "check.h"
#include "positions.h"
#include "records/formats/jkf_reader.h"
#include "records/formats/jkf_writer.h"

using namespace zelkor;

namespace {

// Both the position and the move number count for the writer: this text is exported as the preset
// HIRATE, while the same board numbered 2 is expected as full board data under the preset OTHER.
const std::string STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";

// Prints the reason before CHECK reports the failure. After an error the returned text is still
// the empty string, as a failed export leaves its output alone, so the caller's comparison fails
// as well.
std::string jkf(const GameRecord& r) {
    std::string out;
    auto e = export_jkf(r, out);
    if (e) std::fprintf(stderr, "unexpected error: %s\n", e->display().c_str());
    CHECK(!e);
    return out;
}

// The results of move_from_usi and from_main_line are dereferenced untested, so moves must be
// well-formed USI. They need not be legal, nor the SFEN readable: the error test passes 7f7e on
// white's turn and the SFEN "x", and the export is what refuses them.
GameRecord line_record(std::string sfen, std::initializer_list<std::string_view> moves) {
    std::vector<MoveRecord> line;
    for (auto m : moves) line.emplace_back(*move_from_usi(m));
    return *GameRecord::from_main_line(std::move(sfen), std::move(line), std::nullopt);
}

// The entry of the last main-line move, cut out of the text.
std::string last_entry(const std::string& text) {
    // The root entry always stands first in the array, so even a lone move has a comma before it.
    // The cut starts after that comma and drops the closing "]}" of the array and the document,
    // which is why the length is size - at - 3. With no move in the text the whole of it comes
    // back.
    size_t at = text.rfind(",{\"move\"");
    return at == std::string::npos ? text : text.substr(at + 1, text.size() - at - 3);
}

// JSON values written out by hand for the reader.
using Members = std::initializer_list<std::pair<const char*, JsonValue>>;
// The members are copied one by one, in the order given, because the list holds plain C string
// keys while the object needs pairs of its own type.
JsonValue O(Members members) {
    JsonValue::Object o;
    for (const auto& [k, v] : members) o.emplace_back(k, v);
    return {o};
}
JsonValue A(std::initializer_list<JsonValue> items) { return {JsonValue::Array(items)}; }
JsonValue S(const char* s) { return {std::string(s)}; }
JsonValue I(int64_t n) { return {n}; }
JsonValue P(int x, int y) { return O({{"x", I(x)}, {"y", I(y)}}); }
// The empty object is the entry of the start position, so the first entry passed in becomes
// moves[1]; the paths in the expected error messages count from there. There is no "initial"
// member, and the cases rely on the standard start being taken then.
JsonValue document(std::initializer_list<JsonValue> entries) {
    JsonValue::Array moves{O({})};
    moves.insert(moves.end(), entries);
    return O({{"moves", {moves}}});
}

// The record's main line with its alternatives, e.g. "7g7f (2g2f 8c8d) 3c3d
// | RESIGN BLACK_WIN": each move followed by the lines of its later siblings.
std::string tree(const GameRecord& r, NodeId first) {
    // Follows first children down from the given node. A terminal is a node too and ends the walk,
    // since nothing is expected below it.
    std::string s;
    for (NodeId n = first; n != NO_NODE; n = r.first_child(n)) {
        if (!s.empty()) s += ' ';
        if (const SpecialMoveRecord* t = r.node_terminal(n)) {
            s += "| " + std::string(special_move_kind_name(t->kind)) + " " + std::string(game_result_name(t->result));
        } else {
            s += move_to_usi(r.node_move(n)->move()).view();
        }
        // Alternatives are printed once, beside the first child. When the walk starts at a later
        // sibling, as in the recursive call below, the first child differs from n and the loop
        // stops at once; without that test two siblings would list each other without end.
        bool first_child = true;
        for (NodeId c : r.children(r.node_parent(n))) {
            if (first_child) {
                first_child = false;
                if (c != n) break;  // only the first child lists the alternatives
                continue;
            }
            s += " (" + tree(r, c) + ")";
        }
    }
    return s;
}

// Success and failure both give a string, which lets the reader table state either outcome in one
// column. Node 0 is the root and has no move, so the text starts at its first child.
std::string read(const JsonValue& doc) {
    std::optional<GameRecord> r;
    if (auto e = read_jkf(doc, r)) return e->display();
    return tree(*r, r->first_child(0));
}

}  // namespace

TEST(jkf_writer_texts) {
    CHECK_EQ(jkf(line_record(STARTPOS, {})), "{\"initial\":{\"preset\":\"HIRATE\"},\"moves\":[{}]}");
    // A move without a recorded time still gets a "time" member, with zeros for the move and for
    // the total.
    CHECK_EQ(last_entry(jkf(line_record(STARTPOS, {"7g7f"}))),
             "{\"move\":{\"color\":0,\"from\":{\"x\":7,\"y\":7},\"piece\":\"FU\",\"to\":{\"x\":7,\"y\":6}},"
             "\"time\":{\"now\":{\"m\":0,\"s\":0},\"total\":{\"m\":0,\"s\":0}}}");
    // Another move number: no preset, the board and both hands in full.
    CHECK_EQ(jkf(line_record("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 2", {})),
             "{\"initial\":{\"data\":{\"board\":["
             "[{\"color\":1,\"kind\":\"KY\"},{},{\"color\":1,\"kind\":\"FU\"},{},{},{},{\"color\":0,\"kind\":\"FU\"},{},{\"color\":0,\"kind\":\"KY\"}],"
             "[{\"color\":1,\"kind\":\"KE\"},{\"color\":1,\"kind\":\"KA\"},{\"color\":1,\"kind\":\"FU\"},{},{},{},{\"color\":0,\"kind\":\"FU\"},{\"color\":0,\"kind\":\"HI\"},{\"color\":0,\"kind\":\"KE\"}],"
             "[{\"color\":1,\"kind\":\"GI\"},{},{\"color\":1,\"kind\":\"FU\"},{},{},{},{\"color\":0,\"kind\":\"FU\"},{},{\"color\":0,\"kind\":\"GI\"}],"
             "[{\"color\":1,\"kind\":\"KI\"},{},{\"color\":1,\"kind\":\"FU\"},{},{},{},{\"color\":0,\"kind\":\"FU\"},{},{\"color\":0,\"kind\":\"KI\"}],"
             "[{\"color\":1,\"kind\":\"OU\"},{},{\"color\":1,\"kind\":\"FU\"},{},{},{},{\"color\":0,\"kind\":\"FU\"},{},{\"color\":0,\"kind\":\"OU\"}],"
             "[{\"color\":1,\"kind\":\"KI\"},{},{\"color\":1,\"kind\":\"FU\"},{},{},{},{\"color\":0,\"kind\":\"FU\"},{},{\"color\":0,\"kind\":\"KI\"}],"
             "[{\"color\":1,\"kind\":\"GI\"},{},{\"color\":1,\"kind\":\"FU\"},{},{},{},{\"color\":0,\"kind\":\"FU\"},{},{\"color\":0,\"kind\":\"GI\"}],"
             "[{\"color\":1,\"kind\":\"KE\"},{\"color\":1,\"kind\":\"HI\"},{\"color\":1,\"kind\":\"FU\"},{},{},{},{\"color\":0,\"kind\":\"FU\"},{\"color\":0,\"kind\":\"KA\"},{\"color\":0,\"kind\":\"KE\"}],"
             "[{\"color\":1,\"kind\":\"KY\"},{},{\"color\":1,\"kind\":\"FU\"},{},{},{},{\"color\":0,\"kind\":\"FU\"},{},{\"color\":0,\"kind\":\"KY\"}]],"
             "\"color\":0,\"hands\":[{\"FU\":0,\"GI\":0,\"HI\":0,\"KA\":0,\"KE\":0,\"KI\":0,\"KY\":0},"
             "{\"FU\":0,\"GI\":0,\"HI\":0,\"KA\":0,\"KE\":0,\"KI\":0,\"KY\":0}]},\"preset\":\"OTHER\"},\"moves\":[{}]}");
    // White lacks both lances, both knights, the rook and the bishop: six pieces, hence the preset
    // "6". The match needs white to move, as the side giving the handicap starts.
    CHECK(jkf(line_record("2sgkgs2/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1", {}))
              .starts_with("{\"initial\":{\"preset\":\"6\"}"));

    // Times, comments, terminal; header fields and attributes.
    GameRecord r = line_record(STARTPOS, {"7g7f", "3c3d", "8h2b+", "3a2b", "B*4e"});
    std::vector<NodeId> ids = r.main_line_ids();
    r.metadata.black_player = "先手さん";
    // The shared limit of 5400 seconds with 30 seconds of countdown is expected in words,
    // 1時間30分秒読み30秒, while white's own limit is expected in the short form 600+10+5 under its own
    // key.
    r.metadata.time_control = TimeControl{5400, 30, 0};
    r.metadata.white_time_control = TimeControl{600, 10, 5};
    r.metadata.max_moves = 256;
    r.metadata.game_name = "not in JKF";
    r.metadata.comment = " opening \r\n\n\"quoted\"\\ \x01\t";
    // The key 先手 collides with the black player's name set above. The field wins, so "shadowed"
    // must not appear, while 戦型 has no field and passes through.
    r.metadata.attributes = {{"先手", "shadowed"}, {"戦型", "角換わり"}};
    r.set_main_terminal(SpecialMoveRecord{.kind = SpecialMoveKind::RESIGN, .result = GameResult::BLACK_WIN,
                                          .time_ms = 5000});
    // 3723000 ms is 1 h 2 min 3 s. The second move has 59999 ms to show that fractions are cut
    // off, not rounded up to a minute.
    GameRecord timed = *GameRecord::from_main_line(STARTPOS, {MoveRecord(*move_from_usi("7g7f"), 3723000, "a\nb"),
                                                              MoveRecord(*move_from_usi("3c3d"), 59999),
                                                              MoveRecord(*move_from_usi("2g2f"), 1000)},
                                                   std::nullopt);
    std::string t = jkf(timed);
    CHECK(t.find("\"comments\":[\"a\",\"b\"],\"move\"") != std::string::npos);
    CHECK(t.find("\"time\":{\"now\":{\"h\":1,\"m\":2,\"s\":3},\"total\":{\"h\":1,\"m\":2,\"s\":3}}") != std::string::npos);
    // Hours are left out when they are zero, so 59 seconds shows minutes and seconds alone.
    CHECK(t.find("\"time\":{\"now\":{\"m\":0,\"s\":59},\"total\":{\"m\":0,\"s\":59}}") != std::string::npos);
    // Totals run for each side apart: black's second move adds 1 s to 1:02:03 and gives 1:02:04,
    // without white's 59 s.
    CHECK(t.find("\"time\":{\"now\":{\"m\":0,\"s\":1},\"total\":{\"h\":1,\"m\":2,\"s\":4}}") != std::string::npos);

    std::string text = jkf(r);
    // The text is matched from its first character, so this also shows that the game name is not
    // written and that the header keys stand in code point order.
    CHECK(text.starts_with("{\"header\":{\"先手\":\"先手さん\",\"後手持ち時間\":\"600+10+5\",\"戦型\":\"角換わり\",\"持ち時間\":\"1時間30分秒読み30秒\",\"最大手数\":256},\"initial\":{\"preset\":\"HIRATE\"},"
                           "\"moves\":[{\"comments\":[\"opening\",\"\\\"quoted\\\"\\\\ \\u0001\"]},"));
    // The time of a terminal has "now" but no "total", unlike that of a move.
    CHECK(text.ends_with("{\"special\":\"TORYO\",\"time\":{\"now\":{\"m\":0,\"s\":5}}}]}"));
    // A capture names the piece unpromoted; a promotion says so, and so does
    // a move that could have promoted but did not; a recapture is "same".
    CHECK(text.find("{\"move\":{\"capture\":\"KA\",\"color\":0,\"from\":{\"x\":8,\"y\":8},\"piece\":\"KA\","
                    "\"promote\":true,\"to\":{\"x\":2,\"y\":2}}") != std::string::npos);
    // The silver takes back black's promoted bishop, yet the capture is the plain KA. No "promote"
    // is written, as 2b is outside the ranks where white promotes.
    CHECK(text.find("{\"move\":{\"capture\":\"KA\",\"color\":1,\"from\":{\"x\":3,\"y\":1},\"piece\":\"GI\","
                    "\"same\":true,\"to\":{\"x\":2,\"y\":2}}") != std::string::npos);
    // 5d5c enters the last three ranks without promoting, so the pawn's entry says false. The gold
    // making the same step below has no promoted form, so its entry must lack the key.
    std::string pawn = last_entry(jkf(line_record("4k4/9/9/4P4/9/9/9/9/4K4 b - 1", {"5d5c"})));
    CHECK(pawn.find("\"piece\":\"FU\",\"promote\":false,") != std::string::npos);
    std::string gold = last_entry(jkf(line_record("4k4/9/9/4G4/9/9/9/9/4K4 b - 1", {"5d5c"})));
    CHECK(gold.find("promote") == std::string::npos);
    // The word H marks the drop although black has no other bishop on the board; a KI2 text would
    // leave 打 out in such a position.
    CHECK(text.find("{\"move\":{\"color\":0,\"piece\":\"KA\",\"relative\":\"H\",\"to\":{\"x\":4,\"y\":5}}") != std::string::npos);
    (void)ids;

    // Specials: an unknown one upper-cased in full Unicode; a foul keeps its
    // winner through the sign of the side that fouled.
    struct Special {
        SpecialMoveRecord t;
        const char* want;
    };
    // White is to move after 7g7f. FOUL_WIN with white winning means that black fouled, hence the
    // plus sign, while FOUL_LOSE is the side to move fouling and takes no sign. The upper-casing
    // may lengthen a word: ß becomes SS.
    const Special specials[] = {
        {{.kind = SpecialMoveKind::UNKNOWN, .unknown_name = "abc"}, "ABC"},
        {{.kind = SpecialMoveKind::UNKNOWN, .unknown_name = "straße ǆ"}, "STRASSE Ǆ"},
        {{.kind = SpecialMoveKind::FOUL_WIN, .result = GameResult::WHITE_WIN_BY_ILLEGAL_MOVE}, "+ILLEGAL_ACTION"},
        {{.kind = SpecialMoveKind::FOUL_LOSE, .result = GameResult::BLACK_WIN_BY_ILLEGAL_MOVE}, "ILLEGAL_MOVE"},
        {{.kind = SpecialMoveKind::TRY, .result = GameResult::WHITE_WIN_BY_TRY_RULE}, "KACHI"},
        {{.kind = SpecialMoveKind::REPETITION_DRAW, .result = GameResult::DRAW_BY_REPETITION}, "SENNICHITE"},
    };
    for (const Special& sp : specials) {
        GameRecord g = line_record(STARTPOS, {"7g7f"});
        g.set_main_terminal(sp.t);
        CHECK(jkf(g).ends_with(",{\"special\":\"" + std::string(sp.want) + "\"}]}"));
    }
}

// Relative words, as KI2 chooses them.
TEST(jkf_writer_relative_words) {
    struct Case {
        const char* sfen;
        const char* move;
        const char* relative;  // "" for none
    };
    // With golds on 6i, 5i and 4i going to 5h the words are L, C and R. A gold beside the square
    // moves sideways, M, and one coming from below moves up, U. Two dragons are told apart by side
    // alone: the one on 5i stands straight below 5e but gets R, not C. A lone gold needs no word.
    const Case cases[] = {
        {"4k4/9/9/9/9/9/9/9/3GGG3 b - 1", "6i5h", "L"},
        {"4k4/9/9/9/9/9/9/9/3GGG3 b - 1", "5i5h", "C"},
        {"4k4/9/9/9/9/9/9/9/3GGG3 b - 1", "4i5h", "R"},
        {"4k4/9/9/9/9/9/9/3G5/5G3 b - 1", "6h5h", "M"},
        {"4k4/9/9/9/9/9/9/3G5/5G3 b - 1", "4i5h", "U"},
        {"4k4/9/9/9/9/3+R5/9/9/4+R4 b - 1", "5i5e", "R"},
        {"4k4/9/9/9/9/3+R5/9/9/4+R4 b - 1", "6f5e", "L"},
        {"4k4/9/9/9/9/9/9/9/4G4 b - 1", "5i5h", ""},
    };
    for (const Case& c : cases) {
        std::string entry = last_entry(jkf(line_record(c.sfen, {c.move})));
        // For a case without a word the bare key is searched, and the comparison below then
        // expects it not to be found.
        std::string want = *c.relative ? std::string("\"relative\":\"") + c.relative + "\"" : "\"relative\"";
        CHECK_EQ(entry.find(want) != std::string::npos, *c.relative != 0);
    }
}

// Alternatives are forks of the first move they replace, each replayed from
// the position before it; a terminal with alternatives holds them too.
TEST(jkf_writer_forks) {
    GameRecord r = line_record(STARTPOS, {"7g7f", "3c3d", "2g2f"});
    // Node ids follow the main line here: 0 is the root and 1 to 3 are the positions after each of
    // the three moves, so an id names the position that a variation branches from.
    r.add_variation_line(1, {MoveRecord(*move_from_usi("3c3d")), MoveRecord(*move_from_usi("7f7e"))});  // same as main? a sibling all the same
    r.add_variation_line(0, {MoveRecord(*move_from_usi("2g2f")), MoveRecord(*move_from_usi("8c8d"))});
    r.set_main_terminal(SpecialMoveRecord{.kind = SpecialMoveKind::RESIGN, .result = GameResult::BLACK_WIN});
    r.add_variation_terminal(3, SpecialMoveRecord{.kind = SpecialMoveKind::INTERRUPT, .result = GameResult::PAUSED});
    r.add_variation_line(3, {MoveRecord(*move_from_usi("5a4b"))});
    // The text closes "to" and "move" but leaves the entry open; time() below adds the last member
    // and the closing brace.
    auto move = [](int fx, int fy, int tx, int ty, int color, const char* extra = "") {
        return "{\"move\":{\"color\":" + std::to_string(color) + ",\"from\":{\"x\":" + std::to_string(fx) +
               ",\"y\":" + std::to_string(fy) + "},\"piece\":\"FU\"" + extra + ",\"to\":{\"x\":" + std::to_string(tx) +
               ",\"y\":" + std::to_string(ty) + "}}";
    };
    auto time = [](int total_s) {
        return ",\"time\":{\"now\":{\"m\":0,\"s\":0},\"total\":{\"m\":0,\"s\":" + std::to_string(total_s) + "}}}";
    };
    // An entry with forks opens its brace before "forks", so substr(1) takes the brace off the
    // move text that follows. The line starting 2g2f replaces 7g7f and therefore hangs on
    // moves[1]; the line that repeats 3c3d hangs on moves[2].
    std::string want = "{\"initial\":{\"preset\":\"HIRATE\"},\"moves\":[{},{\"forks\":[[" + move(2, 7, 2, 6, 0).substr(0) + time(0) +
                       "," + move(8, 3, 8, 4, 1) + time(0) + "]]," + move(7, 7, 7, 6, 0).substr(1) + time(0) + ",{\"forks\":[[" +
                       move(3, 3, 3, 4, 1) + time(0) + "," + move(7, 6, 7, 5, 0) + time(0) + "]]," +
                       move(3, 3, 3, 4, 1).substr(1) + time(0) + "," + move(2, 7, 2, 6, 0) + time(0) +
                       ",{\"forks\":[[{\"special\":\"CHUDAN\"}],[" +
                       "{\"move\":{\"color\":1,\"from\":{\"x\":5,\"y\":1},\"piece\":\"OU\",\"to\":{\"x\":4,\"y\":2}}" + time(0) +
                       "]],\"special\":\"TORYO\"}]}";
    CHECK_EQ(jkf(r), want);

    // The first move of a fork compares its square with the move before the branch.
    GameRecord same = line_record(STARTPOS, {"7g7f", "3c3d", "8h2b+", "3a2b"});
    // The branch is at the position after 8h2b+. The knight goes to 3c, not 2b, so its entry must
    // have no "same", which would stand between "piece" and "to" in the text searched for.
    same.add_variation_line(3, {MoveRecord(*move_from_usi("2a3c"))});
    same.add_variation_line(3, {MoveRecord(*move_from_usi("3a2b"))});
    std::string text = jkf(same);
    CHECK(text.find("\"forks\":[[{\"move\":{\"color\":1,\"from\":{\"x\":2,\"y\":1},\"piece\":\"KE\",\"to\":{\"x\":3,\"y\":3}}") != std::string::npos);

    // A deep nest of alternatives is written without deep recursion.
    GameRecord deep = line_record(STARTPOS, {});
    // Each pass adds one king step twice below the same parent, as main child and as alternative,
    // then descends into the alternative, so each fork lies inside the one before. Four steps
    // bring both kings home, which keeps the moves legal for 20000 plies.
    NodeId parent = 0;
    const char* const KING_STEPS[4] = {"5i4h", "5a4b", "4h5i", "4b5a"};
    for (int i = 0; i < 20000; ++i) {
        MoveRecord step(*move_from_usi(KING_STEPS[i % 4]));
        deep.add_main_child(parent, step);
        parent = *deep.add_variation_line(parent, {step}).begin();
    }
    std::string big;
    CHECK(!export_jkf(deep, big));
    size_t forks = 0;
    for (size_t at = big.find("\"forks\""); at != std::string::npos; at = big.find("\"forks\"", at + 1)) ++forks;
    CHECK_EQ(forks, 20000u);
}

TEST(jkf_writer_errors) {
    std::string out = "unchanged";
    // The three failures come from different stages: the start position, a main-line move, named
    // by an index from 0, and a variation move, named without one. The last check shows that none
    // of them touched the output.
    CHECK_EQ(export_jkf(line_record("x", {}), out)->display(), "SFEN parsing failed: missing field: Turn");
    CHECK_EQ(export_jkf(line_record(STARTPOS, {"7g7f", "7f7e"}), out)->display(), "illegal move at index 1");
    GameRecord r = line_record(STARTPOS, {"7g7f"});
    r.add_variation_line(0, {MoveRecord(*move_from_usi("2g2f")), MoveRecord(*move_from_usi("2f2e"))});
    CHECK_EQ(export_jkf(r, out)->display(), "invalid move: illegal variation move");
    CHECK_EQ(out, "unchanged");
}

TEST(jkf_reader_moves) {
    JsonValue FU = S("FU");
    struct Case {
        JsonValue doc;
        const char* want;
    };
    // A terminal is judged by the side to move where it stands: TORYO after 7g7f is white
    // resigning, while TORYO alone in a fork of moves[1] is black resigning at the start. In the
    // board array the outer index is the file and the inner one the rank, so the KI entries at
    // outer index 3, 4 and 5 and inner index 8 are golds on 4i, 5i and 6i, and the word C picks
    // 5i.
    const Case cases[] = {
        {document({O({{"move", O({{"from", P(7, 7)}, {"to", P(7, 6)}, {"piece", FU}}), }}),
                   O({{"special", S("TORYO")}})}),
         "7g7f | RESIGN BLACK_WIN"},
        // A drop without its origin, or with a null one.
        {document({O({{"move", O({{"from", P(7, 7)}, {"to", P(7, 6)}, {"piece", FU}})}}),
                   O({{"move", O({{"from", P(3, 3)}, {"to", P(3, 4)}, {"piece", FU}})}}),
                   O({{"move", O({{"from", P(8, 8)}, {"to", P(2, 2)}, {"piece", S("KA")}, {"promote", {true}}})}}),
                   O({{"move", O({{"from", P(3, 1)}, {"to", P(2, 2)}, {"piece", S("GI")}})}}),
                   O({{"move", O({{"from", {nullptr}}, {"to", P(4, 5)}, {"piece", S("KA")}})}}),
                   O({{"special", S("-ILLEGAL_ACTION")}})}),
         "7g7f 3c3d 8h2b+ 3a2b B*4e | FOUL_LOSE BLACK_WIN_BY_ILLEGAL_MOVE"},
        // Forks become the later children, a terminal in a fork included.
        {document({O({{"move", O({{"from", P(7, 7)}, {"to", P(7, 6)}, {"piece", FU}})},
                      {"forks", A({A({O({{"move", O({{"from", P(2, 7)}, {"to", P(2, 6)}, {"piece", FU}})}}),
                                      O({{"special", S("CHUDAN")}})}),
                                   A({O({{"special", S("TORYO")}})})})}}),
                   O({{"move", O({{"from", P(3, 3)}, {"to", P(3, 4)}, {"piece", FU}, {"color", I(1)}})}})}),
         "7g7f (2g2f | INTERRUPT PAUSED) (| RESIGN WHITE_WIN) 3c3d"},
        // No origin: the relative words pick the piece.
        {O({{"initial", O({{"preset", S("OTHER")},
                           {"data", O({{"board", A({A({O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({})}),
                                                     A({O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({})}),
                                                     A({O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({})}),
                                                     A({O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({{"color", I(0)}, {"kind", S("KI")}})}),
                                                     A({O({{"color", I(1)}, {"kind", S("OU")}}), O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({{"color", I(0)}, {"kind", S("KI")}})}),
                                                     A({O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({{"color", I(0)}, {"kind", S("KI")}})}),
                                                     A({O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({})}),
                                                     A({O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({})}),
                                                     A({O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({}), O({{"color", I(0)}, {"kind", S("OU")}})})})},
                                        {"hands", A({O({{"KI", I(1)}}), O({})})}})}})},
            {"moves", A({O({}), O({{"move", O({{"to", P(5, 8)}, {"piece", S("KI")}, {"relative", S("C")}})}})})}}),
         "5i5h"},
        {document({O({{"move", O({{"from", P(7, 7)}, {"to", P(7, 6)}, {"piece", FU}, {"color", I(1)}})}})}),
         "invalid JKF at moves[1].move: a move of the side not to move"},
        {document({O({{"move", O({{"from", P(7, 7)}, {"to", P(7, 5)}, {"piece", FU}})}})}),
         "invalid JKF at moves[1]: illegal move 7g7e"},
        {document({O({{"move", O({{"from", P(7, 7)}, {"to", P(7, 6)}, {"piece", FU}}), }, {"forks", A({A({O({{"move", O({{"from", P(2, 7)}, {"to", P(2, 16)}, {"piece", FU}})}})})})}})}),
         "invalid JKF at moves[1].forks[0][0].move.to: y is 1 to 9"},
        {document({O({{"move", O({{"from", P(6, 9)}, {"to", P(5, 8)}, {"piece", FU}})}})}),
         "invalid JKF at moves[1].move.from: the piece is not there"},
        {O({{"initial", O({{"preset", S("NONE")}})}}), "invalid JKF at initial.preset: unknown preset NONE"},
        {A({}), "invalid JKF at the document: a JKF document is an object"},
    };
    for (const Case& c : cases) CHECK_EQ(read(c.doc), c.want);
}
