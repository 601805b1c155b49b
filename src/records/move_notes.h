#pragma once
// The notes of a move: its comment and its engine information, encoded in
// one immutable heap block that copies share; a change makes a new block.
// A move read from a server log (an evaluation, the expected variation,
// perhaps a comment) so costs one heap block, with no string, map or
// engine information built for it; the engine information is decoded when
// asked for, as a copy.
//
//   block:  header (refs, which parts are there, eval, depth, seldepth,
//           nodes, byte counts) | comment bytes | extras
//   extra:  key size u64 | key | alternative u8 | value
//   value:  text: size u64 | bytes;  integer, float: 8 bytes;  bool: 1 byte
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "records/move_engine_info.h"

namespace zelkor {

// An extra as the notes take it, text by view.
using MoveEngineExtraView = std::variant<std::string_view, int64_t, double, bool>;

// Engine information as the notes take it: extras ordered by key, floats finite.
struct MoveEngineInfoView {
    std::optional<EngineScore> eval = {};
    std::optional<uint16_t> depth = {};
    std::optional<uint16_t> seldepth = {};
    std::optional<uint64_t> nodes = {};
    std::span<const std::pair<std::string_view, MoveEngineExtraView>> extras = {};
};

class MoveNotes {
public:
    // Notes of a comment, of engine information, or of both.
    MoveNotes(std::optional<std::string_view> comment, const MoveEngineInfoView* info);
    MoveNotes(const MoveNotes& other) noexcept : block_(other.block_) { ++block_->refs; }
    // Leaves `other` without a block: it may only be destroyed.
    MoveNotes(MoveNotes&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    MoveNotes& operator=(const MoveNotes&) = delete;
    ~MoveNotes();

    std::optional<std::string_view> comment() const;
    bool has_engine_info() const { return block_->has_engine_info; }
    std::optional<EngineScore> eval() const { return block_->eval; }
    // A copy of the engine information; nothing when there is none.
    std::optional<MoveEngineInfo> engine_info() const;
    // One extra of the engine information, by view; nothing when absent.
    std::optional<MoveEngineExtraView> extra(std::string_view key) const;

    bool operator==(const MoveNotes& other) const;

private:
    struct Block {
        std::atomic<uint32_t> refs;
        uint32_t extras_count;
        uint64_t comment_size;
        uint64_t extras_size;  // bytes of the extras, after the comment's
        bool has_comment;
        bool has_engine_info;
        std::optional<EngineScore> eval;
        std::optional<uint16_t> depth;
        std::optional<uint16_t> seldepth;
        std::optional<uint64_t> nodes;
        const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
        char* bytes() { return reinterpret_cast<char*>(this + 1); }
    };

    Block* block_;
};

// The engine information by view, with `extras` (to be kept alive while
// the view is used) holding its extras.
MoveEngineInfoView view_of(const MoveEngineInfo& info,
                           std::vector<std::pair<std::string_view, MoveEngineExtraView>>& extras);

}  // namespace zelkor
