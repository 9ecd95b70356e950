#pragma once

// A small animated .3ds scene for the demo data tree and the converter's tests.

#include "tools/chunkbuild/chunk.h"

namespace scenegen {

// "walker": a figure of boxes (body; head, two legs and a hat hanging from it) that
// walks forward over frames 0 to 30. Position, rotation and scale keys; the hat is
// hidden from frame 10 to 19 and wears the material "Glass", 40 percent
// transparent.
chunkbuild::Chunk WalkerScene();

}  // namespace scenegen
