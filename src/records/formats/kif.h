#pragma once
// KIF and KI2 game records, and BOD board diagrams.
//
// Both formats carry the same header (key：value lines, a 手合割 name or a
// board diagram), comments ("*" lines), and variations as 変化 blocks that
// follow the main line, each after its own closing sentence, in the order
// Kifu for Windows writes them: the alternatives of a line from its last
// ply to its first, each followed at once by its own alternatives. A block
// belongs to the most recent line that reaches its ply.
#include <optional>
#include <string>
#include <string_view>

#include "board/position/position.h"
#include "records/formats/kif_error.h"
#include "records/record.h"

namespace zelkor {

// Reads a KIF text; every move is replayed and must be legal. On failure
// `out` is untouched.
std::optional<KifError> parse_kif_str(std::string_view text, std::optional<GameRecord>& out);
// Writes a record as KIF: what parse_kif_str reads back as the same record.
// On failure `out` is untouched.
std::optional<KifError> write_kif(const GameRecord& record, std::string& out);

std::optional<Ki2Error> parse_ki2_str(std::string_view text, std::optional<GameRecord>& out);
std::optional<Ki2Error> write_ki2(const GameRecord& record, std::string& out);

// The stand-alone diagram of a position, without a final line feed.
std::string board_to_bod(const Position& pos);
// The diagram followed, when the position has a last move, by the line
// "手数＝N　▲７六歩　まで"; nothing when that move cannot be written.
std::optional<std::string> board_to_bod_with_last_move(const Position& pos);

}  // namespace zelkor
