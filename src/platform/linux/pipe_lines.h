#pragma once

#include "platform/event_loop.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace platform {

// The lines written into a named pipe (FIFO), each handed to the GUI thread as it arrives; the pipe is made
// (mode 0600) when it is missing. The reader keeps the pipe open for writing too, so that writers may come
// and go. A line longer than kMaxPipeLine bytes is dropped with a log line. Null, said in the log, when the
// path is something other than a pipe or cannot be opened; the watch ends when the returned object goes.
inline constexpr std::size_t kMaxPipeLine = 256;
using PipeLineHandler = std::function<void(std::string_view line)>;
std::unique_ptr<FdWatch> WatchPipeLines(const std::filesystem::path& path, EventLoop& loop, PipeLineHandler handler);

} // namespace platform
