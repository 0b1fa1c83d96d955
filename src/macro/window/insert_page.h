#pragma once

#include "macro/recorder/key_recorder.h"
#include "macro/window/form_setup.h"

#include <QLineEdit>

#include <functional>
#include <memory>
#include <string_view>

namespace macro {

// The macro manager's insert page, shown over "Page Insert Option" while "Macro_Item_Insert" is checked: it
// records keys into the event list, or puts a delay into it, before or after the selected event. Its delay
// options are its own and steer only the recordings started from it.
class InsertPage
{
public:
    // In the order of the page's mode menu.
    enum class Mode
    {
        RecordBefore = 0,
        RecordAfter = 1,
        DelayBefore = 2,
        DelayAfter = 3,
    };
    static constexpr int kDefaultDelayMs = 20;
    static constexpr int kMaxDelayMs = 1000;

    // An element of either page skin was clicked.
    using Handler = std::function<void(skin::TSkinButton& element)>;

    InsertPage(TFormSetup& form, Handler clicked);
    ~InsertPage();
    InsertPage(const InsertPage&) = delete;
    InsertPage& operator=(const InsertPage&) = delete;

    // Loads both skins over the window's place for them, hidden; false when the window has no such place or a
    // skin is missing.
    bool Load();
    bool IsLoaded() const { return recordSkin_ && delaySkin_; }

    // Opening gives the page fresh delay options; the mode stays what it was.
    void Open();
    void Close();
    bool IsOpen() const { return open_; }

    Mode CurrentMode() const { return mode_; }
    void SetMode(Mode mode);
    bool RecordsKeys() const { return mode_ == Mode::RecordBefore || mode_ == Mode::RecordAfter; }
    bool After() const { return mode_ == Mode::RecordAfter || mode_ == Mode::DelayAfter; }
    // Where a recording started from the page goes, for the selected line of a list of that many lines.
    int InsertionPosition(int selected, int lineCount) const;

    // The page's delay choice for the recordings started from it.
    RecordOptions Options() const { return RecordOptions::Of(options_); }
    // A delay radio button of the page: true when the element was one.
    bool TakeDelayChoice(std::string_view element);
    // The delay the delay modes put in (not a number: 20 ms).
    int InsertDelayMs() const;

    // Shows the recording state: the record button's text, and that only the recording, Ok and Cancel can be
    // used meanwhile; Ok only when allowed.
    void Refresh(bool recording, bool okEnabled);

    // The skin of the current mode.
    skin::TSkin* Shown() const;
    QLineEdit& FixedDelayEdit() { return *fixedDelayEdit_; }
    QLineEdit& DelayEdit() { return *delayEdit_; }

private:
    std::unique_ptr<skin::TSkin> LoadSkin(std::string_view file, const QRect& place);
    void ShowOptions();
    void ShowCurrent();

    TFormSetup& form_;
    Handler clicked_;
    std::unique_ptr<skin::TSkin> recordSkin_;
    std::unique_ptr<skin::TSkin> delaySkin_;
    QLineEdit* fixedDelayEdit_ = nullptr;
    QLineEdit* delayEdit_ = nullptr;
    // Bytes 32-45 of a record: the page's own recording options.
    ButtonRecord options_;
    Mode mode_ = Mode::RecordAfter;
    bool open_ = false;
};

} // namespace macro
