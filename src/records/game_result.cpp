#include "records/game_result.h"

namespace zelkor {

std::optional<GameResult> game_result_from_str(std::string_view text) {
    for (const auto& e : GAME_RESULTS) {
        if (e.name.size() != text.size()) continue;
        bool same = true;
        for (size_t i = 0; i < text.size() && same; ++i) {
            char c = text[i];
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            same = c == e.name[i];
        }
        if (same) return e.result;
    }
    return std::nullopt;
}

}  // namespace zelkor
