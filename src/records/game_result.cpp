/*
 * Finds a result by name, upper-casing the text to match the spelling in GAME_RESULTS.
 */
#include "records/game_result.h"

#include "common/text.h"

namespace zelkor {

std::optional<GameResult> game_result_from_str(std::string_view text) {
    std::string name = ascii_upper(text);
    for (const auto& e : GAME_RESULTS)
        if (e.name == name) return e.result;
    return std::nullopt;
}

}  // namespace zelkor
