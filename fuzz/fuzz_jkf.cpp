// The JKF reader over any value tree a JSON document can give: no crash or
// hang; a tree it refuses leaves no record; a record it reads writes as JKF
// and as CSA, and the CSA reads back to the same main line and end.
#include <optional>

#include "common/text.h"
#include "fuzz.h"
#include "jkf_tree.h"
#include "records/formats/csa_reader.h"
#include "records/formats/csa_writer.h"
#include "records/formats/jkf_reader.h"
#include "records/formats/jkf_writer.h"

using namespace zelkor;
using namespace zelkor::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    JsonValue document = read_tree(in);

    std::optional<GameRecord> record;
    if (read_jkf(document, record)) {
        FUZZ_CHECK(!record, "a refused document left a record behind");
        return 0;
    }
    FUZZ_CHECK(record.has_value(), "an accepted document gave no record");
    std::string jkf;
    auto e = export_jkf(*record, jkf);
    FUZZ_CHECK(!e, "a record read from JKF does not write as JKF: %s", e->display().c_str());
    FUZZ_CHECK(is_valid_utf8(jkf), "the JKF written is no UTF-8");

    std::string csa;
    auto c = write_csa(*record, csa);
    FUZZ_CHECK(!c, "a record read from JKF does not write as CSA: %s", c->display().c_str());
    std::optional<GameRecord> back;
    c = parse_csa_str(csa, back);
    FUZZ_CHECK(!c, "the CSA written does not read: %s\n%s", c->display().c_str(), csa.c_str());
    FUZZ_CHECK(back->init_position_sfen() == record->init_position_sfen(), "the start changed:\n%s", csa.c_str());
    auto moves_of = [](const GameRecord& r) {
        std::vector<Move> moves;
        for (NodeId id : r.main_line_ids()) moves.push_back(r.node_move(id)->move());
        return moves;
    };
    FUZZ_CHECK(moves_of(*back) == moves_of(*record), "the main line changed:\n%s", csa.c_str());
    return 0;
}
