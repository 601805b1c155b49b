/*
 * Packs a move's comment and engine information into one reference-counted heap allocation: a
 * Block header, the comment's bytes, then the extras back to back. The constructor measures and
 * writes that layout, and the readers walk it again from the same offsets, so writer and readers
 * must change together. Reads of the comment or a single extra give views into the block, while
 * engine_info builds an owned copy.
 */
#include "records/move_notes.h"

#include <cstring>
#include <new>
#include <string>
#include <type_traits>

namespace zelkor {

namespace {

// Copies bytes because texts of any length precede the numbers, so w is often unaligned for T.
template <class T>
void put(char*& w, T v) {
    std::memcpy(w, &v, sizeof v);
    w += sizeof v;
}

template <class T>
T get(const char*& r) {
    T v;
    std::memcpy(&v, r, sizeof v);
    r += sizeof v;
    return v;
}

void put_text(char*& w, std::string_view s) {
    put(w, uint64_t(s.size()));
    std::memcpy(w, s.data(), s.size());
    w += s.size();
}

// The view points into the block, and r ends just past the text.
std::string_view get_text(const char*& r) {
    uint64_t n = get<uint64_t>(r);
    std::string_view s(r, n);
    r += n;
    return s;
}

// The next extra of a block, by view.
std::pair<std::string_view, MoveEngineExtraView> next_extra(const char*& r) {
    std::string_view key = get_text(r);
    // The tag is the variant index the constructor wrote, so these cases must follow the order of
    // MoveEngineExtraView's alternatives.
    switch (get<uint8_t>(r)) {
    case 0: return {key, get_text(r)};
    case 1: return {key, get<int64_t>(r)};
    case 2: return {key, get<double>(r)};
    default: return {key, get<uint8_t>(r) != 0};
    }
}

size_t value_size(const MoveEngineExtraView& v) {
    if (const auto* s = std::get_if<std::string_view>(&v)) return sizeof(uint64_t) + s->size();
    return std::holds_alternative<bool>(v) ? 1 : 8;
}

}  // namespace

MoveNotes::MoveNotes(std::optional<std::string_view> comment, const MoveEngineInfoView* info) {
    size_t comment_size = comment ? comment->size() : 0, extras_size = 0;
    // Must match the writes below byte for byte: key "pv" with text "7g7f" takes 8 + 2 + 1 + (8 +
    // 4) = 23.
    if (info)
        for (const auto& [key, value] : info->extras) extras_size += sizeof(uint64_t) + key.size() + 1 + value_size(value);
    void* memory = ::operator new(sizeof(Block) + comment_size + extras_size);
    block_ = new (memory) Block{.refs = 1,
                                .extras_count = info ? uint32_t(info->extras.size()) : 0,
                                .comment_size = comment_size,
                                .extras_size = extras_size,
                                .has_comment = comment.has_value(),
                                .has_engine_info = info != nullptr,
                                .eval = info ? info->eval : std::nullopt,
                                .depth = info ? info->depth : std::nullopt,
                                .seldepth = info ? info->seldepth : std::nullopt,
                                .nodes = info ? info->nodes : std::nullopt};
    char* w = block_->bytes();
    // The test also keeps an absent comment from being dereferenced.
    if (comment_size) std::memcpy(w, comment->data(), comment_size);
    w += comment_size;
    if (!info) return;
    for (const auto& [key, value] : info->extras) {
        put_text(w, key);
        put(w, uint8_t(value.index()));
        if (const auto* s = std::get_if<std::string_view>(&value)) put_text(w, *s);
        else if (const auto* i = std::get_if<int64_t>(&value)) put(w, *i);
        else if (const auto* d = std::get_if<double>(&value)) put(w, *d);
        else put(w, uint8_t(std::get<bool>(value)));
    }
}

MoveNotes::~MoveNotes() {
    if (block_ && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // The block was built by placement new in raw memory, so it is destroyed and released in
        // two steps.
        block_->~Block();
        ::operator delete(block_);
    }
}

std::optional<std::string_view> MoveNotes::comment() const {
    // A flag, not the size, tells an empty comment from none.
    if (!block_->has_comment) return std::nullopt;
    return std::string_view(block_->bytes(), block_->comment_size);
}

std::optional<MoveEngineInfo> MoveNotes::engine_info() const {
    if (!block_->has_engine_info) return std::nullopt;
    std::optional<MoveEngineInfo> info(std::in_place);
    info->eval = block_->eval;
    info->depth = block_->depth;
    info->seldepth = block_->seldepth;
    info->nodes = block_->nodes;
    const char* r = block_->bytes() + block_->comment_size;
    auto owned = [](auto v) -> MoveEngineExtraValue {
        if constexpr (std::is_same_v<decltype(v), std::string_view>) return std::string(v);
        else return v;
    };
    for (uint32_t i = 0; i < block_->extras_count; ++i) {
        auto [key, value] = next_extra(r);
        info->set_extra(std::string(key), std::visit(owned, value));
    }
    return info;
}

// Scans from the first extra, since entries vary in length. Without engine information the count
// is 0, so no flag is checked. A text result lives only as long as the block.
std::optional<MoveEngineExtraView> MoveNotes::extra(std::string_view key) const {
    const char* r = block_->bytes() + block_->comment_size;
    for (uint32_t i = 0; i < block_->extras_count; ++i) {
        auto [k, value] = next_extra(r);
        if (k == key) return value;
    }
    return std::nullopt;
}

// Sharing a block settles equality at once; otherwise extras are compared rebuilt in key order, so
// their stored order doesn't matter.
bool MoveNotes::operator==(const MoveNotes& other) const {
    return block_ == other.block_ || (comment() == other.comment() && engine_info() == other.engine_info());
}

MoveEngineInfoView view_of(const MoveEngineInfo& info,
                           std::vector<std::pair<std::string_view, MoveEngineExtraView>>& extras) {
    extras.clear();
    extras.reserve(info.extras().size());
    // The visitor takes its value by reference: a by-value string would leave the view pointing at
    // a dead copy. Keys and texts still belong to info, which must outlive the result.
    for (const auto& [key, value] : info.extras())
        extras.emplace_back(key, std::visit([](const auto& v) { return MoveEngineExtraView(v); }, value));
    return {.eval = info.eval, .depth = info.depth, .seldepth = info.seldepth, .nodes = info.nodes, .extras = extras};
}

}  // namespace zelkor
