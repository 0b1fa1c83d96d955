#pragma once

#include "skin/image_control.h"
#include "skin/skin.h"

#include <QDialog>
#include <QRect>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace skin {

// Modal results of the message box.
constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;

// What the message box takes from the program.
struct MessageBoxServices
{
    std::filesystem::path skinsFolder;
    std::function<std::string(int row)> text;
    // The main window's bounds, over which the box is centred.
    std::function<QRect()> mainWindowBounds;
    // Told the number of open message boxes whenever it changes.
    std::function<void(int openCount)> openCountChanged;
};

// The program's one skinned message box: a borderless modal window whose skin ("skin_message.ini" for
// questions, "skin_message_hint.ini" for notices) shows a title and up to two messages and closes with
// "Ok" (1), "Cancel" or "Exit" (2). A fresh skin is made for every message.
class TFormHint : public QDialog
{
public:
    explicit TFormHint(MessageBoxServices services, QWidget* parent = nullptr);
    ~TFormHint() override;

    // Shows the message and waits for the answer; kModalCancel when the skin cannot be loaded or a message
    // is already open (the one window cannot be shown twice and messages are not queued).
    int ShowMessage(std::string_view skinFile, const std::string& message, const std::string& title,
                    const std::string& message2);

    ImageControl* Image1() const { return image1_; }
    // The skin of the message being shown, none between messages.
    TSkin* Skin() const { return skin_.get(); }
    int OpenMessageCount() const { return openCount_; }

protected:
    // Enter presses "Ok", Escape "Cancel", as clicks do.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetUpCaptions(const std::string& message, const std::string& title, const std::string& message2);
    std::string Text(int row) const;
    void ChangeOpenCount(int delta);

    MessageBoxServices services_;
    ImageControl* image1_;
    std::unique_ptr<TSkin> skin_;
    int openCount_ = 0;
};

// The form that ShowMessageBox uses (set at start-up; none switches the box off).
void SetMessageBoxForm(TFormHint* form);
// The entry point every window calls; kModalCancel while no form is set.
int ShowMessageBox(std::string_view skinFile, const std::string& message, const std::string& title,
                   const std::string& message2);

} // namespace skin
