#pragma once
// An exact binary image of a game record: the start SFEN, the header, and
// every node with its id, its place among its siblings and every field of its
// payload. Pickling and copying a record go through it, so what comes back is
// the same record, node ids included, which no text format promises.
//
// The image is private to this library and carries a version; it is read as
// outside input (a pickle may come from anywhere): anything that is not an
// image this version writes is refused, never half read.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "records/record.h"

namespace zelkor {

std::vector<uint8_t> record_image(const GameRecord& record);

// Nothing when the bytes are not an image of a record.
std::optional<GameRecord> record_from_image(std::span<const uint8_t> image);

}  // namespace zelkor
