#pragma once

#include "macro/macro_events.h"
#include "macro/recorder/key_recorder.h"

#include <string>
#include <string_view>
#include <vector>

namespace macro {

// The delay a typed text stands for: the text before "ms", trimmed, as a number (10 when it is none),
// within 1..16383.
int DelayFromText(std::string_view text);

// The macro manager's event list: its lines, which of them are selected and which is current. The window
// shows it; the recorder inserts into it.
class EventListModel : public RecordTarget
{
public:
    static constexpr int kNewDelayMs = 20;

    const std::vector<EventLine>& Lines() const { return lines_; }
    std::vector<MacroEvent> Words() const;
    int EventCount() const override { return static_cast<int>(lines_.size()); }
    bool InsertEvent(int index, MacroEvent word, const std::string& text) override;

    void Assign(std::vector<EventLine> lines);
    void Clear() { Assign({}); }

    // Sorted, each line once.
    const std::vector<int>& Selection() const { return selection_; }
    int Current() const { return current_; }
    void SetSelection(std::vector<int> lines, int current);
    void SelectOnly(int line);
    bool IsSingleSelection() const { return selection_.size() == 1; }

    // A 20 ms delay before the selected line or after it (at the end when none is selected); its index.
    int InsertDelay(bool after);
    // The selected line, when it is a delay, takes the typed value.
    bool SetDelay(int line, std::string_view text);
    // The line that takes the place of the first removed one (or the last line) becomes the selected one.
    void DeleteSelected();
    // Moves the selected block one line; nothing when fewer than two lines exist, nothing is selected or the
    // block would leave the list.
    bool CanMove(int step) const;
    bool MoveSelected(int step);

private:
    std::vector<EventLine> lines_;
    std::vector<int> selection_;
    int current_ = -1;
};

} // namespace macro
