// How many bytes the process has read through file streams (TFileStream
// and its descendants), on all threads: the difference over a call shows
// how often it went over its input.
#pragma once

#include <cstdint>

namespace ht {

uint64_t FileBytesRead();

}  // namespace ht
