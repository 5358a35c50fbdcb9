// Real JPEG pictures for snapshots and pushed events.
#pragma once

#include <cstddef>
#include <string>

namespace devsim {

// The built-in 16x16 red picture.
const std::string& TinyJpeg();

// A valid JPEG of totalBytes bytes: the built-in picture padded with comment
// segments. Sizes below the built-in picture give the built-in picture; a size
// 1 to 3 bytes above it rounds up to 4 bytes above it.
std::string MakeJpeg(std::size_t totalBytes);

}  // namespace devsim
