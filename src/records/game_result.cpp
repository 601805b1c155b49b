#include "records/game_result.h"

namespace zelkor {

std::string ascii_upper(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::optional<GameResult> game_result_from_str(std::string_view text) {
    std::string name = ascii_upper(text);
    for (const auto& e : GAME_RESULTS)
        if (e.name == name) return e.result;
    return std::nullopt;
}

}  // namespace zelkor
