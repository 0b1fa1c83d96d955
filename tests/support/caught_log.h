#pragma once

#include "core/log.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fwtest {

// The log's lines while it lives (of one category when given one); the sink before it comes back after.
class CaughtLog
{
public:
    explicit CaughtLog(std::optional<core::LogCategory> only = std::nullopt)
        : previous_(core::SetLogSink([this, only](core::LogCategory category, std::string_view line) {
              if (!only || category == *only) {
                  lines.emplace_back(line);
              }
          }))
    {}
    ~CaughtLog() { core::SetLogSink(previous_); }
    CaughtLog(const CaughtLog&) = delete;
    CaughtLog& operator=(const CaughtLog&) = delete;

    std::vector<std::string> lines;

private:
    core::LogSink previous_;
};

} // namespace fwtest
