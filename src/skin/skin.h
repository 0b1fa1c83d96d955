#pragma once

#include "core/bitmap24.h"
#include "skin/caption_text.h"
#include "skin/image_control.h"
#include "skin/skin_button.h"
#include "skin/skin_canvas.h"
#include "skin/skin_description.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skin {

class TSkin;

// The owner's element handler: called with the skin and the clicked element (none after a band selection).
using SkinHandler = std::function<void(TSkin& skin, TSkinButton* element)>;

// Element handlers running now in the whole program; periodic work waits while it is not zero.
int RunningHandlers();

// The face and character set every new skin starts with (the main window's font and the language's set).
void SetSkinFontDefaults(const std::string& face, std::uint8_t charset);

// The window shape from a BMP mask: pixels that differ from the transparent colour, compared in the file's
// own pixel format. None when the file is missing or unreadable.
std::optional<QRegion> MaskRegion(const std::filesystem::path& maskFile, core::Colour transparent);

// Colours of the caption looks for SetCaptionStyle: normal, over and down, and disabled (normal when absent).
struct LookColours
{
    LookColours(core::Colour normalColour, core::Colour overColour, core::Colour downColour)
        : normal(normalColour), over(overColour), down(downColour)
    {}
    LookColours(core::Colour normalColour, core::Colour overColour, core::Colour downColour,
                core::Colour disabledColour)
        : normal(normalColour), over(overColour), down(downColour), disabled(disabledColour)
    {}

    core::Colour normal;
    core::Colour over;
    core::Colour down;
    std::optional<core::Colour> disabled;
};

using ElementNames = std::span<const std::string_view>;

// How much of a dragged window's header stays on the screen, across and down.
constexpr int kReachableStrip = 40;
// Where a dragged window may stand so the user can still reach it: a strip of its header stays on the screen,
// and a window taller than the screen may rise until its bottom edge (its command row) shows.
QPoint ReachablePosition(QPoint wanted, QSize size, const QRect& screen);

// A skin description loaded and bound to a window: its pictures, its elements, a drawing surface and the
// image control that shows it. It places and shapes the window, turns the control's mouse events into
// element states, drags the window or draws a selection band, and tells the owner which element was clicked.
// Operations on element names that the skin lacks do nothing.
class TSkin
{
public:
    static constexpr int kLeaveTimerMs = 100;

    // None when the description or its "Normal" picture is missing. Without an image control the skin
    // creates one on the owner; maximum sizes of 0 mean no limit.
    static std::unique_ptr<TSkin> CreateSkin(const std::filesystem::path& skinsFolder, std::string_view fileName,
                                             QWidget* owner, ImageControl* image, SkinHandler handler, int x, int y,
                                             int maxWidth = 0, int maxHeight = 0);
    static std::unique_ptr<TSkin> CreateSkin(const std::filesystem::path& skinsFolder, std::string_view fileName,
                                             QWidget* owner, SkinHandler handler, int x, int y, int maxWidth = 0,
                                             int maxHeight = 0);
    ~TSkin();
    TSkin(const TSkin&) = delete;
    TSkin& operator=(const TSkin&) = delete;

    // Window and skin.
    void PlaceWindow(const Rect& area, bool centre, core::Colour transparent);
    // Moves the owner window wholly onto the primary screen, or to its top left corner on an axis where the
    // window is larger than the screen.
    void BringOnScreen();
    void SetSkinFont(const std::string& face, std::uint8_t charset, bool redraw);
    TSkinButton* FindButton(std::string_view name) const;
    void RedrawButtons(std::string_view name, bool relayout);
    void Refresh(bool force);
    void BringToFront();
    void MouseEvent(int x, int y, bool down, bool foreground);
    // A press the system reports as new (a button press, not a move with the button held): never swallowed.
    void MousePress(int x, int y, bool foreground);
    void ResetMouse();
    void FireButton(std::string_view name);
    [[nodiscard]] bool ReplaceButtonPictures(std::string_view name, const std::filesystem::path& folder,
                                             std::string_view normal, std::string_view over, std::string_view down,
                                             std::string_view disable, bool wholePicture);

    // Captions, states and looks.
    void SetCaption(std::string_view name, const std::string& text);
    void SetCaptionStyle(std::string_view name, const std::string& text, int alignment,
                         const std::array<FontRecord, 4>& fonts, bool disabled, bool multiLine, bool hitFollowsText,
                         const Rect& textArea = {});
    void SetCaptionStyle(std::string_view name, const std::string& text, int alignment, const FontRecord& font,
                         bool disabled, bool multiLine, bool hitFollowsText, const Rect& textArea = {});
    void SetCaptionStyle(std::string_view name, const std::string& text, int alignment, const FontRecord& normal,
                         const FontRecord& over, const FontRecord& down, bool disabled, bool multiLine,
                         bool hitFollowsText, const Rect& textArea = {});
    void SetCaptionStyle(std::string_view name, const std::string& text, int alignment, int size, std::uint8_t style,
                         const LookColours& colours, bool disabled, bool multiLine, bool hitFollowsText,
                         const Rect& textArea = {});
    void SetCaptionStyle(TSkinButton& element, const std::string& text, int alignment, int size, std::uint8_t style,
                         const LookColours& colours, bool disabled, bool multiLine, bool hitFollowsText,
                         const Rect& textArea = {});
    void SetHint(std::string_view name, const std::string& text, bool show, bool useCaptionWhenEmpty);
    void SetEnabled(std::string_view name, bool enabled);
    void SetEnabled(ElementNames names, bool enabled);
    void SetEnabled(std::initializer_list<std::string_view> names, bool enabled);
    void SetVisible(std::string_view name, bool visible);
    void SetVisible(ElementNames names, bool visible);
    void SetVisible(std::initializer_list<std::string_view> names, bool visible);
    void SetDrawWhenHidden(std::string_view name, bool drawWhenHidden);
    void SetChecked(std::string_view name, bool checked);
    void SetChecked(ElementNames names, bool checked);
    void SetChecked(std::initializer_list<std::string_view> names, bool checked);
    bool IsChecked(std::string_view name) const;
    bool IsLive(std::string_view name) const;
    bool IsMouseOnButton(std::string_view name) const;
    void SetTextColour(std::string_view name, core::Colour colour, bool redraw);
    void SetBackColour(std::string_view name, core::Colour colour, bool redraw);
    void MakeGroupMember(std::string_view name, int groupId, bool noHoverLook);
    void MakeGroupMember(ElementNames names, int groupId);
    void MakeGroupMember(std::initializer_list<std::string_view> names, int groupId);
    void LinkCompanion(std::string_view name, std::string_view companionName, bool companionVisible,
                       bool companionClickable, bool companionIgnoresCheckedLook);

    // Value and colour elements.
    void MakeSpinBox(std::string_view name, int minimum, int maximum, int value, bool showNumber,
                     const std::string& text);
    void SetSpinValue(std::string_view name, int value, const std::string& text);
    void MakeSlider(std::string_view name, int minimum, int maximum, int position, bool reversed, bool hasThumb,
                    bool thumbSide, int fillLeft, int fillTop, int fillRight, int fillBottom,
                    bool useNormalThumbWhenDisabled);
    void SetSliderPosition(std::string_view name, int position);
    void MakePercentBar(std::string_view name, int minimum, int maximum, int value, int threshold, bool showPercent,
                        bool reverse);
    void SetPercentRange(std::string_view name, int minimum, int maximum, int value);
    void SetPercentValue(std::string_view name, int value);
    void MakeColourBox(std::string_view name);
    void SetGradient(std::string_view name, bool gradient);
    void SetColour(std::string_view name, core::Colour colour, std::uint8_t alpha, bool refresh);
    void MakeKeyTint(std::string_view name, int alpha);
    void DefinePictureElement(std::string_view name, std::string_view areaName);
    void ShowPicture(std::string_view name, const std::filesystem::path& folder, std::string_view file);
    void MakeColourPicker(std::string_view name, bool round, bool noSpectrum);

    // Drags over the background: a selection band instead of moving the window, when the band is allowed.
    void SetBandMode(bool bandMode) { bandMode_ = bandMode; }
    void SetBandEnabled(bool bandEnabled) { bandEnabled_ = bandEnabled; }
    void SetDraggable(bool draggable) { draggable_ = draggable; }
    bool Dragging() const { return dragging_; }

    // The leave timer clears hover looks once the pointer has left the window.
    bool IsLeaveTimerRunning() const { return leaveTimer_.isActive(); }
    int LeaveTimerInterval() const { return leaveTimer_.interval(); }
    void LeaveTimerTick();

    QWidget* Owner() const { return owner_; }
    ImageControl* Image() const { return image_; }
    const SkinCanvas& Canvas() const { return canvas_; }
    const std::vector<std::unique_ptr<TSkinButton>>& Elements() const { return elements_; }
    const std::filesystem::path& MaskPath() const { return maskPath_; }
    // The shape PlaceWindow gave the owner; none while it is rectangular.
    const std::optional<QRegion>& WindowRegion() const { return windowRegion_; }

private:
    TSkin(SkinFiles files, QWidget* owner, ImageControl* image, bool imageIsExternal, SkinHandler handler);

    void Draw(TSkinButton& element, bool beingHidden = false);
    void CallHandler(TSkinButton* element);
    bool ApplyClickRule(TSkinButton& element);
    void SetCheckedElement(TSkinButton& element, bool checked);
    // Sets a shown-state flag of the named element, redrawing it when the flag changes.
    void SetElementFlag(std::string_view name, bool TSkinButton::*flag, bool value, bool beingHidden);
    void SetCaptionOf(TSkinButton& element, const std::string& text);
    void SetCaptionStyleOf(TSkinButton& element, const std::string& text, int alignment,
                           const std::array<FontRecord, 4>& fonts, bool disabled, bool multiLine, bool hitFollowsText,
                           const Rect& textArea);
    void ShowBalloonFor(const TSkinButton& element);
    void StartLeaveTimer();
    Rect BandRect() const;
    bool InBand(const TSkinButton& element, const Rect& band) const;
    void UpdateBand();
    void FinishBand();

    SkinHandler handler_;
    QPointer<QWidget> owner_;
    QPointer<ImageControl> image_;
    bool imageIsExternal_ = false;
    SkinCanvas canvas_;
    std::vector<std::unique_ptr<TSkinButton>> elements_;
    TSkinButton* captured_ = nullptr;
    QPoint dragStart_;
    bool dragging_ = false;
    bool bandMode_ = false;
    bool bandEnabled_ = false;
    bool draggable_ = true;
    bool swallowPress_ = false;
    std::filesystem::path maskPath_;
    std::optional<QRegion> windowRegion_;
    QTimer leaveTimer_;
    // Cleared when the skin is destroyed, so that a handler may destroy the skin that called it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace skin
