/*
 * Holds the macro manager's event lines, each an event word with its display text, with a sorted
 * selection and a current line. Insertions clamp the index to the end and select the new line.
 * Delay lines can be added next to the selection and edited from text. Deleting and moving keep
 * the selection and current line consistent through SetSelection.
 */
#include "macro/window/event_list_model.h"

#include "core/text.h"
#include "device/key_action.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace macro {

namespace {

// Delay text that cannot be read as a number becomes this many milliseconds.
constexpr int kUnreadableDelayMs = 10;

std::string DelayText(MacroEvent word)
{
    return core::FormatText("%d ms", device::DelayOf(word));
}

} // namespace

// Cuts at the first "ms", trims spaces, and requires the rest to be one integer: " 250 ms" gives
// 250, "0" or "-5" gives 1, "12x" or "" gives 10, and a number too large for long long saturates
// to 1 or kMaxDelayMs by its sign.
int DelayFromText(std::string_view text)
{
    if (const std::size_t unit = text.find("ms"); unit != std::string_view::npos) {
        text = text.substr(0, unit);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
        text.remove_suffix(1);
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || end != text.data() + text.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
        return kUnreadableDelayMs;
    }
    if (error == std::errc::result_out_of_range) {
        return text.front() == '-' ? 1 : device::kMaxDelayMs;
    }
    return static_cast<int>(std::clamp<long long>(value, 1, device::kMaxDelayMs));
}

std::vector<MacroEvent> EventListModel::Words() const
{
    std::vector<MacroEvent> words;
    words.reserve(lines_.size());
    for (const EventLine& line : lines_) {
        words.push_back(line.word);
    }
    return words;
}

bool EventListModel::InsertEvent(int index, MacroEvent word, const std::string& text)
{
    if (EventCount() >= device::KeyAction::kMaxEvents) {
        return false;
    }
    // -1 or an index at or past the end appends.
    const int at = index < 0 || index >= EventCount() ? EventCount() : index;
    lines_.insert(lines_.begin() + at, EventLine{word, text});
    SelectOnly(at);
    return true;
}

void EventListModel::Assign(std::vector<EventLine> lines)
{
    lines_ = std::move(lines);
    selection_.clear();
    current_ = -1;
}

void EventListModel::SetSelection(std::vector<int> lines, int current)
{
    // Drops out-of-range lines, sorts and removes duplicates; e.g. lines {2,0,2} with current 7 in
    // a four-line list give selection {0,2} and current 0.
    std::erase_if(lines, [this](int line) { return line < 0 || line >= EventCount(); });
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    selection_ = std::move(lines);
    current_ = current >= 0 && current < EventCount() ? current : (selection_.empty() ? -1 : selection_.front());
    // One selected line that is not the current one becomes the current one.
    if (selection_.size() == 1 && current_ != selection_.front()) {
        current_ = selection_.front();
    }
}

void EventListModel::SelectOnly(int line)
{
    SetSelection({line}, line);
}

int EventListModel::InsertDelay(bool after)
{
    int at = EventCount();
    if (!selection_.empty()) {
        // With no selection the delay is appended; otherwise it goes before or just after the
        // first selected line. Returns the new line's index, or -1 when the list is full.
        at = after ? selection_.front() + 1 : selection_.front();
    }
    if (!InsertEvent(at, device::DelayEvent(kNewDelayMs), DelayText(device::DelayEvent(kNewDelayMs)))) {
        return -1;
    }
    return std::min(at, EventCount() - 1);
}

bool EventListModel::SetDelay(int line, std::string_view text)
{
    // Only delay lines can be edited this way.
    if (line < 0 || line >= EventCount() || device::EventTypeOf(lines_[line].word) != device::EventType::Delay) {
        return false;
    }
    const MacroEvent word = device::DelayEvent(DelayFromText(text));
    lines_[line] = EventLine{word, DelayText(word)};
    return true;
}

void EventListModel::DeleteSelected()
{
    if (selection_.empty()) {
        return;
    }
    const int first = selection_.front();
    // Erasing from the highest index down keeps the lower indices valid.
    for (auto it = selection_.rbegin(); it != selection_.rend(); ++it) {
        lines_.erase(lines_.begin() + *it);
    }
    selection_.clear();
    current_ = -1;
    if (!lines_.empty()) {
        SelectOnly(std::min(first, EventCount() - 1));
    }
}

bool EventListModel::CanMove(int step) const
{
    // Only single steps are allowed, and not when the block already touches the edge it would move
    // toward.
    if (EventCount() < 2 || selection_.empty() || (step != -1 && step != 1)) {
        return false;
    }
    return step < 0 ? selection_.front() > 0 : selection_.back() < EventCount() - 1;
}

bool EventListModel::MoveSelected(int step)
{
    if (!CanMove(step)) {
        return false;
    }
    // Each selected line swaps with its neighbour, the block's far end first.
    std::vector<int> moved;
    if (step < 0) {
        for (int line : selection_) {
            std::swap(lines_[line - 1], lines_[line]);
            moved.push_back(line - 1);
        }
    } else {
        for (auto it = selection_.rbegin(); it != selection_.rend(); ++it) {
            std::swap(lines_[*it + 1], lines_[*it]);
            moved.push_back(*it + 1);
        }
    }
    // The current line moves with the block; if that falls out of range, SetSelection picks the
    // first selected line.
    SetSelection(std::move(moved), current_ + step);
    return true;
}

} // namespace macro
