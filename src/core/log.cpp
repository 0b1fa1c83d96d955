/*
 * Holds which message categories are on and where messages go, and writes each enabled message as
 * one line. All state lives in one LogState created by the first call to State(), which reads
 * FENWARDE_LOG once; ParseNames turns a name list into bits both then and for SetLogCategories.
 * LogEnabled reads the bits without the mutex, while Log and SetLogSink take it, so a sink is
 * never swapped during a call and two Log calls never overlap.
 */
#include "core/log.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace core {

namespace {

// Indexed by the LogCategory value, so the order must follow the enum; the static_assert below
// checks only the count.
constexpr std::array kNames = {
    std::string_view{"user"}, std::string_view{"hid"},   std::string_view{"device"}, std::string_view{"files"},
    std::string_view{"skin"}, std::string_view{"macro"}, std::string_view{"update"}, std::string_view{"instance"},
    std::string_view{"app"},  std::string_view{"rgb"},
};
static_assert(kNames.size() == static_cast<std::size_t>(LogCategory::Rgb) + 1);

constexpr unsigned Bit(LogCategory category)
{
    return 1u << static_cast<unsigned>(category);
}

// One bit per name: with ten names, (1 << 10) - 1 = 1023.
constexpr unsigned kAll = (1u << kNames.size()) - 1;

struct LogState
{
    std::atomic<unsigned> enabled{Bit(LogCategory::User)};
    std::mutex mutex;
    LogSink sink;
};

void WriteToStandardError(LogCategory category, std::string_view message)
{
    std::string line = "fenwarde";
    // User lines carry no category: a Hid message "x" becomes "fenwarde [hid]: x" and a User one
    // "fenwarde: x".
    if (category != LogCategory::User) {
        line += " [";
        line += LogCategoryName(category);
        line += ']';
    }
    line += ": ";
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Parses a list of names into category bits; unknown is set when a name matched nothing.
unsigned ParseNames(std::string_view names, bool& unknown)
{
    // Starting from the User bit means no list can turn User off.
    unsigned bits = Bit(LogCategory::User);
    unknown = false;
    while (!names.empty()) {
        const std::size_t comma = names.find(',');
        std::string_view word = names.substr(0, comma);
        names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
        while (!word.empty() && word.front() == ' ') {
            word.remove_prefix(1);
        }
        while (!word.empty() && word.back() == ' ') {
            word.remove_suffix(1);
        }
        if (word.empty()) {
            continue;
        }
        // "all" sets every category, so names before or after it add nothing more.
        if (word == "all") {
            bits = kAll;
            continue;
        }
        bool found = false;
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (kNames[i] == word) {
                bits |= 1u << i;
                found = true;
            }
        }
        // Once set, unknown stays set, while known names still apply; matching is case-sensitive,
        // so "HID" is unknown.
        unknown = unknown || !found;
    }
    return bits;
}

// Read from the environment on first use, so a message logged during static start-up already obeys it.
// Never destroyed, so a message logged during static shut-down still finds it.
LogState& State()
{
    static LogState* const state = [] {
        auto* created = new LogState;
        if (const char* names = std::getenv("FENWARDE_LOG")) {
            bool unknown = false;
            created->enabled = ParseNames(names, unknown);
            if (unknown) {
                // Written directly rather than through Log, which would call State() again while
                // its static is still being initialised.
                WriteToStandardError(LogCategory::User,
                                     std::string("FENWARDE_LOG names an unknown category: ") + names);
            }
        }
        return created;
    }();
    return *state;
}

} // namespace

std::string_view LogCategoryName(LogCategory category)
{
    const auto index = static_cast<std::size_t>(category);
    // A value outside the enum gives "?" instead of reading past the table.
    return index < kNames.size() ? kNames[index] : std::string_view{"?"};
}

bool LogEnabled(LogCategory category)
{
    return (State().enabled.load(std::memory_order_relaxed) & Bit(category)) != 0;
}

void Log(LogCategory category, std::string_view message)
{
    if (!LogEnabled(category)) {
        return;
    }
    LogState& state = State();
    // The lock covers the sink call itself, so a sink sees one message at a time and SetLogSink
    // waits until it returns.
    std::lock_guard lock(state.mutex);
    if (state.sink) {
        state.sink(category, message);
    } else {
        WriteToStandardError(category, message);
    }
}

bool SetLogCategories(std::string_view names)
{
    bool unknown = false;
    State().enabled = ParseNames(names, unknown);
    return !unknown;
}

LogSink SetLogSink(LogSink sink)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // The swap leaves the replaced sink in the parameter, which goes back to the caller.
    std::swap(state.sink, sink);
    return sink;
}

} // namespace core
