#pragma once

#include "core/bitmap24.h"
#include "skin/caption_text.h"
#include "skin/skin_description.h"
#include "skin/skin_loader.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace skin {

class SkinCanvas;
class TSkin;

// One area that reacts to the mouse: the element's main area or a part of a spin box or slider.
struct Area
{
    Rect rect;
    bool pressed = false; // the button went down inside and is still down inside
    bool hovered = false; // the pointer is inside
    bool active = false;  // the button went down inside and has not been released
    bool clicked = false; // released inside: a click waits to be processed
};

enum class ElementKind : std::uint8_t
{
    Plain = 0,
    Check = 1,
    ColourBox = 2,
    KeyTint = 3,
    SpinBox = 4,
    Slider = 5,
    PercentBar = 6,
    Picture = 7,
    ColourPicker = 8,
};

// The four looks of a caption.
enum class Look : std::size_t
{
    Normal,
    Over,
    Down,
    Disabled,
};

// A colour of a colour box that means "no colour": the box is not filled.
constexpr core::Colour kNoColour = 0x80000000u;

// One mouse event as the skin sees it.
struct MouseInput
{
    int x = 0;
    int y = 0;
    bool down = false;
    bool foreground = false;
};

// A named element of a skin: an area of the skin pictures that shows the look of its state, may carry a
// caption and tells the owner window when it is clicked. One class serves every kind; the skin creates,
// configures and dispatches to it (its operations are TSkin operations by name).
class TSkinButton
{
public:
    explicit TSkinButton(const LoadedElement& element);

    // What handlers read.
    const std::string& Name() const { return name_; }
    bool Checked() const { return checked_; }
    int Value() const { return value_; }
    bool TextPartClicked() const { return textPartClicked_; }
    int Position() const { return position_; }
    core::Colour PickedColour() const { return pickedColour_; }

    const std::string& Caption() const { return caption_; }
    ElementKind Kind() const { return kind_; }
    bool Enabled() const { return enabled_; }
    bool Visible() const { return visible_; }
    bool Once() const { return once_; }
    bool Armed() const { return armed_; }
    // Enabled and either not a once-element or armed.
    bool IsLive() const { return enabled_ && (!once_ || armed_); }
    bool Truncated() const { return truncated_; }
    int GroupId() const { return groupId_; }
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    core::Colour Colour() const { return colour_; }
    int Alpha() const { return alpha_; }
    core::Colour BackColour() const { return backColour_; }
    const FontRecord& Font(Look look) const { return fonts_[static_cast<std::size_t>(look)]; }
    const Area& Main() const { return main_; }
    const Rect& Rectangle() const { return rectangle_; }
    const Rect& TextArea() const { return textArea_; }
    int SlantLeft() const { return slantLeft_; }
    int SlantRight() const { return slantRight_; }
    const Rect& CompanionArea() const { return companionArea_; }
    const std::string& HintText() const { return hintText_; }
    bool HintOn() const { return hintOn_; }
    // Spin box parts and slider parts.
    const Area& TextPart() const { return textPart_; }
    const Area& UpPart() const { return upPart_; }
    const Area& DownPart() const { return downPart_; }
    const Area& Thumb() const { return thumb_; }
    const Area& Track() const { return track_; }
    bool Vertical() const { return vertical_; }
    bool HasThumb() const { return hasThumb_; }
    std::size_t ThumbIndex() const { return thumbIndex_; }
    int ValuePointX() const { return valuePointX_; }
    int ValuePointY() const { return valuePointY_; }
    // The percentage bar's filled part of its main area.
    Rect PercentFill() const;

    bool HitTest(const Area& area, int x, int y) const;

private:
    friend class TSkin;

    bool IsSlanted() const { return slantLeft_ != 0 || slantRight_ != 0; }
    bool UpdateArea(Area& area, const MouseInput& input);
    bool UpdateStates(const MouseInput& input);
    const SharedRowPicture* ChoosePicture(const SkinCanvas& canvas, const Area& area) const;
    Look ChooseLook() const;
    bool IsHoverLike() const;

    // Drawing onto the skin's surface; hiding draws an element once with its hidden look.
    void Draw(SkinCanvas& canvas, bool beingHidden = false);
    void DrawCaption(SkinCanvas& canvas, const Rect& area, const FontRecord& font, const CaptionLayout& layout) const;
    void DrawOwnCaption(SkinCanvas& canvas) const;
    void DrawCompanion(SkinCanvas& canvas);
    void DrawKindColour(SkinCanvas& canvas);

    // Caption lay-out: the main area when it follows the text, and whether the caption fits.
    void LayOutCaption(const SkinCanvas& canvas, const std::string& text);

    // Value elements.
    void SetUpSpinBox();
    void SetSpinValue(int value, const std::string& text);
    void DrawSpinBox(SkinCanvas& canvas);
    void SetUpSlider(const SkinCanvas& canvas, bool thumbSide);
    void PlaceThumb();
    int PositionAtPoint(int x, int y) const;
    // A press that lands off the slider's position becomes a click that steps it towards the pointer.
    void QueueDragStep(const MouseInput& input, bool placeThumbOnApply);
    bool UpdateSlider(const MouseInput& input);
    void DrawSlider(SkinCanvas& canvas);
    void MakePercentCaption();
    void DrawPercentBar(SkinCanvas& canvas);
    // Applies a kind's click rule; false when the owner is not to be notified.
    bool ApplyClickRule(const SkinCanvas& canvas);
    bool ApplySpinClick();
    bool ApplySliderClick();

    // Colour elements.
    void DrawColourBox(SkinCanvas& canvas) const;
    void DrawSpectrum(SkinCanvas& canvas) const;
    void ShowPicture(SkinCanvas& canvas, const std::filesystem::path& path);

    std::string caption_;
    ElementKind kind_ = ElementKind::Plain;
    bool enabled_ = true;
    bool visible_ = true;
    bool checked_ = false;
    Area* capturedArea_ = nullptr;
    std::string hintText_;
    bool hintOn_ = false;
    bool hintUsesCaption_ = false;
    int groupId_ = -1;
    std::string name_;
    core::Colour backColour_ = 0;
    int alignment_ = -1;
    bool multiLine_ = false;
    std::array<FontRecord, 4> fonts_;
    Area main_;
    bool changed_ = false;

    // Colour box and key tint.
    core::Colour colour_ = 0;
    bool gradient_ = false;
    int alpha_ = -1;
    // Spin box (value), slider (position) and percentage bar (lastValue) share the range.
    int minimum_ = -1;
    int maximum_ = -1;
    int value_ = -1;
    bool showNumber_ = true;
    bool textPartClicked_ = false;
    Area textPart_;
    Area upPart_;
    Area downPart_;
    int position_ = -1;
    bool reversed_ = false;
    bool vertical_ = false;
    bool useNormalThumbWhenDisabled_ = false;
    bool hasThumb_ = true;
    std::size_t thumbIndex_ = 0;
    int thumbWidth_ = 0;
    int thumbHeight_ = 0;
    int valuePointX_ = 0;
    int valuePointY_ = 0;
    Area thumb_;
    Area track_;
    Rect fill_;
    // A thumb drag step or a track click waits for the click rule at this point.
    bool dragStepPending_ = false;
    bool placeThumbOnApply_ = false;
    bool trackClickPending_ = false;
    int dragPointX_ = 0;
    int dragPointY_ = 0;
    int threshold_ = 0;
    int lastValue_ = -1;
    bool showPercent_ = false;
    bool reverse_ = false;
    core::Colour pickedColour_ = 0;
    bool round_ = false;
    bool noSpectrum_ = false;
    int lastX_ = 0;
    int lastY_ = 0;
    Rect sourceArea_;
    std::filesystem::path picturePath_;

    Rect companionArea_;
    std::string companionName_;
    TSkinButton* companion_ = nullptr;
    bool companionClickable_ = false;
    Rect textArea_;
    int slantLeft_ = 0;
    int slantRight_ = 0;
    Rect rectangle_;
    bool hitFollowsText_ = false;
    bool drawWhenHidden_ = false;
    bool once_ = false;
    bool armed_ = true;
    bool noHoverLook_ = false;
    bool ignoreCheckedLook_ = false;
    bool hintWhenTruncated_ = true;
    bool truncated_ = false;
    std::array<std::filesystem::path, 4> replacedPaths_;
};

} // namespace skin
