/*
 * Writes a GameRecord out as one run of bytes and builds a record back from such bytes.
 * record_image drives ImageWriter and record_from_image drives ImageReader; the two classes mirror
 * each other, and fields carry no names, so both sides must handle the same fields in the same
 * order. The bytes run: magic, start SFEN, metadata, node count, the nodes from id 1 up, then one
 * child list per node. Reading gives nothing at the first value it refuses.
 */
#include "records/record_image.h"

#include <bit>
#include <cmath>
#include <string>
#include <string_view>

#include "common/text.h"
#include "common/varint.h"

namespace zelkor {

namespace {

// The last byte is the version. A change to the order, width or set of fields below needs a new
// value here, or older images would be read with their fields shifted.
constexpr std::string_view MAGIC = "ZRI\x01";

enum : uint8_t { MOVE_NODE = 1, TERMINAL_NODE = 2 };
// The writer stores the variant's index() as the tag while the reader switches on these names, so
// their order must stay that of the alternatives in MoveEngineExtraValue.
enum : uint8_t { EXTRA_TEXT, EXTRA_INT, EXTRA_FLOAT, EXTRA_BOOL };

// ---- Writing ----

class ImageWriter {
public:
    void text(std::string_view s) {
        write_varint(out_, uint64_t(s.size()));
        out_.put_bytes({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
    }
    template <std::unsigned_integral T>
    void number(T v) {
        write_varint(out_, v);
    }
    void byte(uint8_t b) { out_.put(b); }

    // A presence byte, 1 or 0, then the value if there is one. An empty string that is present is
    // 1 and a length of 0; an absent one is 0 alone.
    template <class T, class F>
    void optional(const std::optional<T>& v, F&& write) {
        byte(v.has_value());
        if (v) write(*v);
    }
    void optional_text(const std::optional<std::string>& s) {
        optional(s, [&](const std::string& t) { text(t); });
    }
    void optional_time(const std::optional<uint32_t>& ms) {
        optional(ms, [&](uint32_t v) { number(v); });
    }

    void time_control(const std::optional<TimeControl>& tc) {
        optional(tc, [&](const TimeControl& t) {
            number(t.base_seconds);
            number(t.byoyomi_seconds);
            number(t.increment_seconds);
        });
    }

    void metadata(const GameRecordMetadata& m) {
        for (const auto* field : {&m.event, &m.site, &m.black_player, &m.white_player, &m.game_name, &m.game_type})
            optional_text(*field);
        time_control(m.time_control);
        time_control(m.black_time_control);
        time_control(m.white_time_control);
        optional(m.max_moves, [&](uint32_t v) { number(v); });
        for (const auto* field : {&m.impasse_rule, &m.start_date, &m.end_date, &m.updated_date, &m.comment})
            optional_text(*field);
        number(uint64_t(m.attributes.size()));
        for (const auto& [key, value] : m.attributes) {
            text(key);
            text(value);
        }
    }

    void engine_info(const MoveEngineInfo& info) {
        // Zigzag keeps small negative scores small as unsigned numbers: -50 becomes 99 and 50
        // becomes 100.
        optional(info.eval, [&](EngineScore s) { number(zigzag_encode(s.value)); });
        optional(info.depth, [&](uint16_t v) { number(v); });
        optional(info.seldepth, [&](uint16_t v) { number(v); });
        optional(info.nodes, [&](uint64_t v) { number(v); });
        number(uint64_t(info.extras().size()));
        for (const auto& [key, value] : info.extras()) {
            text(key);
            byte(uint8_t(value.index()));
            if (auto* s = std::get_if<std::string>(&value)) text(*s);
            else if (auto* i = std::get_if<int64_t>(&value)) number(zigzag_encode(*i));
            else if (auto* d = std::get_if<double>(&value)) out_.put(std::bit_cast<uint64_t>(*d));
            else byte(std::get<bool>(value));
        }
    }

    void move(const MoveRecord& m) {
        out_.put(uint16_t(m.move()));
        optional_time(m.time_ms());
        std::optional<std::string> comment;
        if (auto c = m.comment()) comment.emplace(*c);
        optional_text(comment);
        std::optional<MoveEngineInfo> info = m.engine_info();
        byte(info.has_value());
        if (info) engine_info(*info);
    }

    void terminal(const SpecialMoveRecord& t) {
        byte(uint8_t(t.kind));
        byte(uint8_t(t.result));
        text(t.unknown_name);
        optional_text(t.comment);
        optional_text(t.raw);
        optional_time(t.time_ms);
    }

    std::vector<uint8_t> release() { return out_.release(); }

private:
    ByteWriter out_;
};

// ---- Reading ----

// Every read fails on the first byte that is not what an image holds; the
// caller gives up on the whole image.
class ImageReader {
public:
    explicit ImageReader(std::span<const uint8_t> bytes) : in_(bytes) {}

    bool at_end() const { return in_.at_end(); }

    bool magic() {
        auto m = in_.take(MAGIC.size());
        return m && std::string_view(reinterpret_cast<const char*>(m->data()), m->size()) == MAGIC;
    }
    template <std::unsigned_integral T>
    bool number(T& out) {
        auto v = read_varint<T>(in_);
        if (v) out = *v;
        return v.has_value();
    }
    bool byte(uint8_t& out) {
        auto v = in_.read<uint8_t>();
        if (v) out = *v;
        return v.has_value();
    }
    // Taking 0 and 1 alone keeps one encoding per value: a byte of 2 is refused, not read as true.
    bool flag(bool& out) {
        uint8_t b = 0;
        if (!byte(b) || b > 1) return false;
        out = b;
        return true;
    }
    bool text(std::string& out) {
        uint64_t n = 0;
        if (!number(n)) return false;
        auto bytes = in_.take(n);  // refuses a length beyond the bytes before allocating
        if (!bytes) return false;
        out.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        return is_valid_utf8(out);
    }

    // When the flag is 0, out keeps what it held, so it must come in empty for the result to mean
    // absent. A failed read leaves it untouched too, as the value goes through a local.
    template <class T, class F>
    bool optional(std::optional<T>& out, F&& read) {
        bool present = false;
        if (!flag(present)) return false;
        if (!present) return true;
        T v{};
        if (!read(v)) return false;
        out = std::move(v);
        return true;
    }
    bool optional_text(std::optional<std::string>& out) {
        return optional(out, [&](std::string& s) { return text(s); });
    }
    bool optional_time(std::optional<uint32_t>& out) {
        return optional(out, [&](uint32_t& v) { return number(v); });
    }

    bool time_control(std::optional<TimeControl>& out) {
        return optional(out, [&](TimeControl& t) {
            return number(t.base_seconds) && number(t.byoyomi_seconds) && number(t.increment_seconds);
        });
    }

    bool metadata(GameRecordMetadata& m) {
        for (auto* field : {&m.event, &m.site, &m.black_player, &m.white_player, &m.game_name, &m.game_type})
            if (!optional_text(*field)) return false;
        if (!time_control(m.time_control) || !time_control(m.black_time_control) ||
            !time_control(m.white_time_control))
            return false;
        if (!optional(m.max_moves, [&](uint32_t& v) { return number(v); })) return false;
        for (auto* field : {&m.impasse_rule, &m.start_date, &m.end_date, &m.updated_date, &m.comment})
            if (!optional_text(*field)) return false;
        uint64_t count = 0;
        if (!number(count)) return false;
        // Nothing is reserved from count, and each entry must read two texts, so an inflated count
        // ends at the first read past the input instead of in a large allocation.
        for (uint64_t i = 0; i < count; ++i) {
            std::string key, value;
            if (!text(key) || !text(value)) return false;
            // The writer lists keys in map order; anything else is not its image.
            if (!m.attributes.empty() && !(std::prev(m.attributes.end())->first < key)) return false;
            // The order test above is strict, so a repeated key is refused as well, and the end is
            // the right place for each new key.
            m.attributes.emplace_hint(m.attributes.end(), std::move(key), std::move(value));
        }
        return true;
    }

    bool extra(MoveEngineExtraValue& out) {
        uint8_t kind = 0;
        if (!byte(kind)) return false;
        switch (kind) {
        case EXTRA_TEXT: {
            std::string s;
            if (!text(s)) return false;
            out = std::move(s);
            return true;
        }
        case EXTRA_INT: {
            uint64_t u = 0;
            if (!number(u)) return false;
            out = zigzag_decode(u);
            return true;
        }
        case EXTRA_FLOAT: {
            auto bits = in_.read<uint64_t>();
            if (!bits) return false;
            out = std::bit_cast<double>(*bits);
            return true;
        }
        case EXTRA_BOOL: {
            bool b = false;
            if (!flag(b)) return false;
            out = b;
            return true;
        }
        default:
            return false;
        }
    }

    bool engine_info(MoveEngineInfo& info) {
        if (!optional(info.eval, [&](EngineScore& s) {
                uint16_t u = 0;
                if (!number(u)) return false;
                s.value = zigzag_decode(u);
                return true;
            }))
            return false;
        if (!optional(info.depth, [&](uint16_t& v) { return number(v); }) ||
            !optional(info.seldepth, [&](uint16_t& v) { return number(v); }) ||
            !optional(info.nodes, [&](uint64_t& v) { return number(v); }))
            return false;
        uint64_t count = 0;
        if (!number(count)) return false;
        std::string last;
        for (uint64_t i = 0; i < count; ++i) {
            std::string key;
            MoveEngineExtraValue value;
            // This relies on extras() listing its keys in ascending order when written. The i > 0
            // test lets the first key be anything, even empty.
            if (!text(key) || (i > 0 && !(last < key)) || !extra(value)) return false;
            // key is moved away on the next line, so its text is copied first for the next
            // comparison.
            last = key;
            if (!info.set_extra(std::move(key), std::move(value))) return false;  // a float that is not finite
        }
        return true;
    }

    // out is an optional because the MoveRecord is built in one step, after its parts have been
    // read and checked.
    bool move(std::optional<MoveRecord>& out) {
        auto raw = in_.read<uint16_t>();
        std::optional<uint32_t> time_ms;
        std::optional<std::string> comment;
        bool has_info = false;
        // Records made through the library hold board moves and drops only.
        if (!raw || !is_valid_board_move(*raw) || !optional_time(time_ms) || !optional_text(comment) || !flag(has_info)) return false;
        std::optional<MoveEngineInfo> info;
        if (has_info && !engine_info(info.emplace())) return false;
        out.emplace(Move(*raw), time_ms, std::move(comment), std::move(info));
        return true;
    }

    bool terminal(SpecialMoveRecord& t) {
        uint8_t kind = 0, result = 0;
        // The range test has to come before the cast to SpecialMoveKind below; result is checked
        // by game_result_from_value instead.
        if (!byte(kind) || kind >= uint8_t(SpecialMoveKind::SPECIAL_MOVE_KIND_NB) || !byte(result)) return false;
        auto r = game_result_from_value(result);
        if (!r) return false;
        t.kind = SpecialMoveKind(kind);
        t.result = *r;
        if (!text(t.unknown_name) || (t.kind != SpecialMoveKind::UNKNOWN && !t.unknown_name.empty())) return false;
        return optional_text(t.comment) && optional_text(t.raw) && optional_time(t.time_ms);
    }

private:
    ByteReader in_;
};

}  // namespace

std::vector<uint8_t> record_image(const GameRecord& record) {
    ImageWriter out;
    for (char c : MAGIC) out.byte(uint8_t(c));
    out.text(record.init_position_sfen());
    out.metadata(record.metadata);
    out.number(uint64_t(record.node_count()));
    // Node 0 is the root, which has no parent or payload to write; only the count covers it. A
    // record with just a root has count 1 and goes straight on to its child list.
    for (NodeId id = 1; id < record.node_count(); ++id) {
        out.number(record.node_parent(id));
        if (const MoveRecord* m = record.node_move(id)) {
            out.byte(MOVE_NODE);
            out.move(*m);
        } else {
            out.byte(TERMINAL_NODE);
            out.terminal(*record.node_terminal(id));
        }
    }
    // Sibling order is stored apart from the nodes because it need not follow the ids. If the root
    // lists child 2 before child 1, its entry is 2, 2, 1: the count, then the ids.
    for (NodeId id = 0; id < record.node_count(); ++id) {
        uint64_t count = 0;
        for ([[maybe_unused]] NodeId child : record.children(id)) ++count;
        out.number(count);
        for (NodeId child : record.children(id)) out.number(child);
    }
    return out.release();
}

// Nodes are created first and linked second, so when a child list is read every id it may name
// exists and node_parent can confirm it.
std::optional<GameRecord> record_from_image(std::span<const uint8_t> image) {
    ImageReader in(image);
    std::string sfen;
    if (!in.magic() || !in.text(sfen) || sfen.empty()) return std::nullopt;
    GameRecord record(std::move(sfen));
    if (!in.metadata(record.metadata)) return std::nullopt;

    uint64_t count = 0;
    // Each node takes at least two bytes, so a count beyond the bytes is refused before anything is reserved.
    if (!in.number(count) || count == 0 || count > image.size()) return std::nullopt;
    record.reserve_nodes(size_t(count));
    // The root takes entry 0 by hand, so the nodes appended below get ids from 1 up, as in the
    // image.
    record.entries_.emplace_back();
    for (NodeId id = 1; id < count; ++id) {
        NodeId parent = 0;
        uint8_t kind = 0;
        // A parent must have a smaller id, so it exists before its child and the parent links
        // cannot form a cycle. Node 3 may name 0, 1 or 2.
        if (!in.number(parent) || parent >= id || !in.byte(kind)) return std::nullopt;
        if (kind == MOVE_NODE) {
            std::optional<MoveRecord> m;
            if (!in.move(m)) return std::nullopt;
            record.append(parent, std::move(*m));
        } else if (kind == TERMINAL_NODE) {
            SpecialMoveRecord t;
            if (!in.terminal(t)) return std::nullopt;
            record.append_terminal(parent, std::move(t));
        } else {
            return std::nullopt;
        }
    }
    // Every node but the root is listed once, under its own parent.
    std::vector<bool> linked(size_t(count), false);
    for (NodeId id = 0; id < count; ++id) {
        uint64_t children = 0;
        if (!in.number(children) || children >= count) return std::nullopt;
        for (uint64_t i = 0; i < children; ++i) {
            NodeId child = 0;
            // The range tests come first because the later ones look child up by id. linked
            // catches a child named twice, node_parent one listed under the wrong node.
            if (!in.number(child) || child == 0 || child >= count || linked[child] ||
                record.node_parent(child) != id)
                return std::nullopt;
            linked[child] = true;
            record.link_back(id, child);
        }
    }
    // The loop above cannot notice a node that no list names: with count 3 and lists {1}, {}, {},
    // node 2 would stay out of its parent's children.
    for (NodeId id = 1; id < count; ++id)
        if (!linked[id]) return std::nullopt;
    // Bytes left over mean the writer did not make this image, however well formed the rest is.
    if (!in.at_end()) return std::nullopt;
    return record;
}

}  // namespace zelkor
