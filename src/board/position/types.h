#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelkor {

// Why an undo was refused; the text form is the variant name.
enum class MoveError : uint8_t { OK, NO_STATE_INFO, STACK_UNDERFLOW };

inline constexpr std::array<std::string_view, 3> MOVE_ERROR_TEXT = {"Ok", "NoStateInfo", "StackUnderflow"};

constexpr std::string_view to_string(MoveError e) { return MOVE_ERROR_TEXT[size_t(e)]; }

// Why a USI `position` command was rejected. The message is the full text the
// caller shows (the Python layer raises it as a ValueError).
enum class UsiPositionErrorKind : uint8_t {
    EMPTY,
    NO_TOKENS,
    SFEN_TOO_SHORT,
    SFEN_INVALID,
    BARE_SFEN_TOO_SHORT,
    BARE_SFEN_INVALID,
    UNEXPECTED_TOKEN,
    UNREADABLE_MOVE,
    INVALID_MOVE_VALUE,
    ILLEGAL_MOVE,
};

struct UsiPositionError {
    UsiPositionErrorKind kind;
    std::string message;
};

}  // namespace zelkor
