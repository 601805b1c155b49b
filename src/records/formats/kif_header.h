#pragma once
// What KIF and KI2 texts share before the moves: the lines themselves, the
// header of key-value lines, the board diagram with its hands, and the start
// position they name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "records/record.h"

namespace zelkor {

// A line with its white space trimmed, and its 1-based number in the text.
struct KifLine {
    std::string_view text;
    uint32_t number;
};

// The non-empty lines of a text whose lines end in LF, CR LF or CR, with
// byte-order marks removed from the front.
std::vector<KifLine> split_kif_lines(std::string_view text);

enum class KifFormat : uint8_t { KIF, KI2 };

struct KifHeader {
    GameRecordMetadata metadata;  // its comment holds the header's comment lines
    std::string start_sfen;
    size_t first_move_line = 0;   // index of the line that ended the header
};

// A header problem: a diagram line the reader cannot take (BAD_LINE, with
// the line), or nothing else; the start SFEN is checked by the caller.
struct KifHeaderProblem {
    std::string line;
};

// Reads the header lines from the start; they end at the first line that
// begins the moves of `format`.
std::optional<KifHeaderProblem> read_kif_header(const std::vector<KifLine>& lines, KifFormat format, KifHeader& out);

// Applies one "key：value" header line (full-width colon first, else ASCII).
// A value that a typed field cannot take is kept as an attribute under its
// key, so that nothing read is lost.
void apply_kif_metadata_line(std::string_view line, GameRecordMetadata& metadata);

// A hand as diagrams write it ("歩十八　角", "飛二 金"; ASCII digits too),
// added to `counts` (indexed by piece type, saturating at 255).
void add_kif_hand(std::string_view text, uint16_t (&counts)[8]);

}  // namespace zelkor
