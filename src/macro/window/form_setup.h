#pragma once

#include "device/key_action.h"
#include "device/text_lookup.h"
#include "macro/macro_store.h"
#include "macro/window/setup_elements.h"
#include "skin/image_control.h"
#include "skin/skin.h"

#include <QDialog>
#include <QPoint>
#include <QRect>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace macro {

using device::ButtonRecord;

// What the key dialogs' window takes from the program.
struct SetupServices
{
    std::filesystem::path skinsFolder;
    device::TextLookup texts;
    MacroStore* store = nullptr;
    // The skinned message box; skin::kModalOk when the user answered Ok.
    std::function<int(std::string_view skinFile, const std::string& message)> messageBox;
    // The file dialog for ".macro" files; none when the user cancelled.
    std::function<std::optional<std::filesystem::path>(bool save, const std::string& fileName)> chooseMacroFile;
    // The main window's bounds, over which the window is centred.
    std::function<QRect()> mainWindowBounds;
    // A popup menu of the items at a point of the screen: the chosen index, -1 for none.
    std::function<int(const std::vector<std::string>& items, QPoint at)> popup;
};

class TFormSetup;

// One mode of the window: what it shows and what its elements do. The window loads the mode's skin, captions
// it, and closes it with "Ok" (when the mode confirms), "Cancel" or "Exit".
class SetupPage
{
public:
    virtual ~SetupPage() = default;
    // After the skin is loaded and captioned; false closes the window at once with result 2.
    virtual bool Open() = 0;
    // An element of the skin was clicked.
    virtual void Click(skin::TSkinButton& element) = 0;
    // "Ok": whether the edited record is confirmed.
    virtual bool Confirm() = 0;
    // The window closes (after Confirm or without it).
    virtual void Close() = 0;
};

// The borderless window of the five key dialogs: one host for every mode, each mode a page that plugs in.
class TFormSetup : public QDialog
{
public:
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;

    using PageFactory = std::function<std::unique_ptr<SetupPage>(TFormSetup& form)>;

    explicit TFormSetup(SetupServices services, QWidget* parent = nullptr);
    ~TFormSetup() override;

    void SetPageFactory(SetupMode mode, PageFactory factory);

    // Edits a copy of the key's record in the mode; kResultOk when the user confirmed, and the record then
    // holds the edited copy. kResultCancel without a page or skin for the mode.
    int Open(SetupMode mode, ButtonRecord& record);

    SetupMode Mode() const { return mode_; }
    ButtonRecord& EditRecord() { return editRecord_; }
    const SetupServices& Services() const { return services_; }
    skin::TSkin* Skin() const { return skin_.get(); }
    SetupPage* Page() const { return page_.get(); }
    std::string Text(int row) const;
    // Where an element lies in the window; empty when the skin lacks it.
    QRect ElementRect(std::string_view name) const;
    // Lays a control over an element; hidden when the skin lacks the element.
    void PlaceControl(QWidget& control, std::string_view element) const;
    // The skin's background under a rectangle, for the lists to draw on.
    QImage Background(const QRect& rect) const;
    // Closes with the result: kResultOk runs the page's Confirm first.
    void Finish(int result);
    // Gives a skin of the window its captions in the language of the texts.
    void Caption(skin::TSkin& skin, std::span<const CaptionElement> captions) const;

protected:
    // Enter presses "Ok", Escape "Cancel", as clicks do.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Clicked(skin::TSkinButton* element);

    SetupServices services_;
    skin::ImageControl* image_;
    std::unique_ptr<skin::TSkin> skin_;
    std::array<PageFactory, 5> factories_;
    std::unique_ptr<SetupPage> page_;
    SetupMode mode_ = SetupMode::MacroManager;
    ButtonRecord editRecord_;
    bool finishing_ = false;
};

} // namespace macro
