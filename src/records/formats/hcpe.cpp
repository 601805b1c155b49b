/*
 * Turns an hcpe error into readable text, choosing the wording and the one detail to show by its
 * kind; a MESSAGE error supplies its own text.
 */
#include "records/formats/hcpe.h"

namespace zelkor {

std::string to_string(const HcpeError& e) {
    switch (e.kind) {
    case HcpeError::INVALID_LENGTH: return "invalid hcpe length: " + std::to_string(e.length);
    case HcpeError::INVALID_GAME_RESULT: return "invalid hcpe game result: " + std::to_string(int(e.game_result));
    case HcpeError::UNSUPPORTED_RESULT:
        return "unsupported GameResult for hcpe export: " + std::string(game_result_debug_name(e.result));
    case HcpeError::MESSAGE: break;
    }
    return e.message;
}

}  // namespace zelkor
