#pragma once

#include "macro/key_dialog_words.h"
#include "macro/recorder/key_capture.h"
#include "macro/window/form_setup.h"

#include <QLineEdit>

#include <array>

namespace macro {

// The key-capture edit of the hot-key and keyboard-repeat dialogs: while it is shown and has the focus, each
// key pressed shows its name and becomes the captured key; no keystroke types into it, moves the focus or
// reaches another window.
class CaptureEdit : private RecordTarget
{
public:
    explicit CaptureEdit(TFormSetup& form);
    ~CaptureEdit() override;
    CaptureEdit(const CaptureEdit&) = delete;
    CaptureEdit& operator=(const CaptureEdit&) = delete;

    // Lays the edit over the element, shows the key and arms the key filter.
    void Open(std::string_view element, MacroEvent key);
    void Close();
    QLineEdit& Edit() { return *edit_; }
    KeyCapture& Capture() { return *capture_; }
    // The captured key's press word; 0 for none.
    MacroEvent Key() const { return key_; }

private:
    int EventCount() const override { return 0; }
    bool InsertEvent(int, MacroEvent, const std::string&) override { return false; }

    TFormSetup& form_;
    QLineEdit* edit_;
    KeyCapture* capture_;
    MacroEvent key_ = 0;
};

// The hot-key dialog (mode 0): modifier boxes, "None" and the captured key.
class HotKeyPage : public SetupPage
{
public:
    explicit HotKeyPage(TFormSetup& form);

    bool Open() override;
    void Click(skin::TSkinButton& element) override;
    bool Confirm() override;
    void Close() override;

    CaptureEdit& Key() { return capture_; }

private:
    void ShowNone();

    TFormSetup& form_;
    CaptureEdit capture_;
    // The modifier boxes' states while "None" hides them.
    std::array<bool, 4> remembered_{};
};

// The repeat dialogs: a mouse button (mode 1) or a captured key (mode 2) pressed and released with a delay
// between, a number of times or while the key is held.
class RepeatPage : public SetupPage
{
public:
    static constexpr int kMinSpeed = 1;
    static constexpr int kMinTimes = 0;
    static constexpr int kMaxNumber = 255;

    RepeatPage(TFormSetup& form, bool mouse);
    ~RepeatPage() override;

    bool Open() override;
    void Click(skin::TSkinButton& element) override;
    bool Confirm() override;
    void Close() override;

    QLineEdit& SpeedEdit() { return *speed_; }
    QLineEdit& TimesEdit() { return *times_; }
    CaptureEdit& Key() { return capture_; }
    int Button() const { return button_; }
    void ChooseButton(int button);

private:
    TFormSetup& form_;
    bool mouse_;
    CaptureEdit capture_;
    QLineEdit* speed_;
    QLineEdit* times_;
    int button_ = 0;
};

// Plugs the hot-key dialog (mode 0) and the repeat dialogs (modes 1 and 2) into the key dialogs' window.
void AddKeyModes(TFormSetup& form);

} // namespace macro
