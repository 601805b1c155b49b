// The label tables are derived from the validity rule at compile time; these
// counts pin the rule down plane by plane, so a slip in it fails the build.
#include "labels/policy.h"

namespace zelkor {
namespace {

constexpr std::array<int, MOVE_LABEL_PLANE_NB> VALID_LABELS_PER_PLANE = {
    72, 64, 64, 72, 72, 72, 64, 64, 40, 40,  // board moves
    27, 24, 24, 24, 24, 72, 49, 49, 24, 24,  // promotions
    72, 72, 63, 81, 81, 81, 81,              // drops
};

constexpr bool plane_counts_match() {
    for (int plane = 0; plane < MOVE_LABEL_PLANE_NB; ++plane) {
        int n = 0;
        for (int to = 0; to < SQUARE_NB; ++to) n += detail::label_rule(plane * SQUARE_NB + to);
        if (n != VALID_LABELS_PER_PLANE[plane]) return false;
    }
    return true;
}

constexpr int total_valid_labels() {
    int n = 0;
    for (int l = 0; l < MOVE_LABEL_COUNT; ++l) n += is_structurally_valid_move_label(uint16_t(l));
    return n;
}

static_assert(plane_counts_match());
static_assert(total_valid_labels() == COMPACT_MOVE_LABEL_COUNT);
static_assert(COMPACT_TO_MOVE_LABEL.back() == MOVE_LABEL_COUNT - 1);

}  // namespace
}  // namespace zelkor
