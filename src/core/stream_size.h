#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>

namespace core {

// Size in bytes of an open stream, its position and state left as they were; -1 for none or a stream
// that cannot seek.
std::int64_t StreamSize(std::istream* stream);
std::int64_t StreamSize(std::FILE* file);

} // namespace core
