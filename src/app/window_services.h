#pragma once

#include "core/bitmap24.h"
#include "skin/centre_edit.h"
#include "skin/colour_panel.h"
#include "skin/skinned_menu.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

using skin::ColourPanel;
using skin::ColourSet;
using skin::ColourTrackBar;

// Where a floating control goes and how it looks: for an edit the area is centred on its text height.
struct Placement
{
    QRect area;
    std::optional<QFont> font;
    std::optional<core::Colour> textColour;
    std::optional<core::Colour> backColour;
};

// The area an edit takes inside an element's area: centred vertically on the text height (the top moves
// down by half the difference, rounded toward zero) and exactly that high.
QRect CentreOnTextHeight(const QRect& area, int textHeight);

// The services a window gives the pages and dialogs that draw on it: run-time controls laid over skin
// elements (with their events routed back to their creators), timers, popup menus and the counted lock of
// the user interface. Every run-time control lives until its owner is destroyed.
class WindowServices : public QObject
{
public:
    static constexpr int kTableSize = 256;
    static constexpr int kSavedStates = 8192;

    using ChangeHandler = std::function<void(QWidget& control)>;
    // The typed character; setting it to 0 drops the key, another value types that one instead.
    using KeyHandler = std::function<void(QWidget& control, char16_t& key)>;
    using TickHandler = std::function<void(QTimer& timer)>;
    using ColourHandler = std::function<void(QWidget& control)>;

    explicit WindowServices(QWidget& window);

    QWidget& Window() const { return window_; }

    // ---- The user-interface lock. ----
    // Nested: the first lock disables every control of the window (remembering each one's own state), the
    // last unlock restores them. onLockChange(locked) runs on those two steps.
    void LockUserInterface(bool lock);
    bool IsLocked() const { return lockCount_ > 0; }
    int LockCount() const { return lockCount_; }
    std::function<void(bool locked)> onLockChange;

    // ---- Floating controls. ----
    // Hides every visible edit, list, colour panel and colour track bar on the window.
    static void HideFloatingControls(QWidget& window);
    // Places a control, shows it on top and gives it the focus when asked. Edits are centred on their text
    // height and take the text colour of the placement.
    void PlaceAt(const Placement& placement, QWidget& control, bool focus) const;

    // ---- Run-time controls. Each fills the caller's empty slot; false when the table is full. A slot that
    // already holds a control is left as it is (true). Without an owner the window owns the control. ----
    bool CreatePopupMenu(skin::TSkinMenu*& slot, QWidget* owner);
    bool CreateEdit(QLineEdit*& slot, bool readOnly, QWidget* owner, KeyHandler keyHandler, ChangeHandler changeHandler,
                    int maxLength);
    bool CreateCentredEdit(skin::TCenterEdit*& slot, bool readOnly, QWidget* owner, KeyHandler keyHandler,
                           ChangeHandler changeHandler, int maxLength);
    // Centred edits keep the caret instead of selecting their text when they take the focus.
    // A centred edit that takes only digits and control characters.
    bool CreateNumberEdit(skin::TCenterEdit*& slot, bool readOnly, QWidget* owner, ChangeHandler changeHandler,
                          int maxLength);
    bool CreateTimer(QTimer*& slot, int intervalMs, QObject* owner, TickHandler tickHandler, bool enabled);
    // Colour changes of panel and track bar go to colourHandler; the three edits are clamped to 0..255 and
    // then go to editHandler. When any part cannot be made the slot stays empty.
    bool CreateColourSet(ColourSet& slot, ColourHandler colourHandler, QWidget* owner, ChangeHandler editHandler);

    // ---- Menus. ----
    static QAction* AddMenuItem(QMenu& menu, const std::string& caption, int value);
    // The caption and the default (bold) mark of the item at index, when there is one.
    static void SetMenuItem(QMenu& menu, int index, const std::string& caption, bool isDefault);

    int PopupMenuCount() const { return static_cast<int>(menus_.size()); }
    int EditCount() const { return static_cast<int>(edits_.size()); }
    int CentredEditCount() const { return static_cast<int>(centredEdits_.size()); }
    int TimerCount() const { return static_cast<int>(timers_.size()); }
    int ColourSetCount() const { return static_cast<int>(colourSets_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct EditEntry
    {
        QPointer<QLineEdit> edit;
        KeyHandler keyHandler;
        ChangeHandler changeHandler;
    };

    QWidget* OwnerOr(QWidget* owner) const { return owner != nullptr ? owner : &window_; }
    bool AddEdit(std::vector<EditEntry>& table, QLineEdit& edit, bool readOnly, KeyHandler keyHandler,
                 ChangeHandler changeHandler, int maxLength);
    const EditEntry* FindEdit(const QObject* control) const;
    void ClampAndForward(skin::TCenterEdit& edit, const ChangeHandler& editHandler);

    QWidget& window_;
    int lockCount_ = 0;
    std::vector<std::pair<QPointer<QWidget>, bool>> savedStates_;
    std::vector<QPointer<QMenu>> menus_;
    std::vector<EditEntry> edits_;
    std::vector<EditEntry> centredEdits_;
    std::vector<QPointer<QTimer>> timers_;
    std::vector<ColourSet> colourSets_;
    bool clamping_ = false;
};

} // namespace app
