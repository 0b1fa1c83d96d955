/*
 * Builds and drives three model pages (performance, backlight, assignment) and the keyboard
 * picture that the backlight and assignment pages share. BuildPages creates the host's edit and
 * colour controls, loads each page skin and the picture, and marks their images with a property so
 * ShowPage can hide every marked image in the window before showing one; it returns one
 * PageOfModel per page, which calls back into this object. Skin events reach the On*Element
 * handlers, which call the model's Performance or Lighting parts, and the Refresh methods read the
 * current profile to redraw the controls. shownPage_ decides where colour fields are placed and
 * whether a key click paints or opens the assignment menu.
 */
#include "device/pages/model_pages.h"

#include "core/text.h"
#include "core/text_rows.h"
#include "device/key_assignment.h"
#include "device/model/lighting.h"
#include "device/model/performance.h"
#include "macro/key_dialog_words.h"

#include <QGuiApplication>

#include <algorithm>

namespace pages {

namespace {

// Set true on every page image and on the picture image; ShowPage hides every child widget that
// carries it.
constexpr std::string_view kPageProperty = "fwModelPage";
// One distinct id for each button group that the set-up methods make.
constexpr int kRolloverGroupId = 1;
constexpr int kLightModeGroupId = 2;
constexpr int kColourGroupId = 3;
constexpr int kSideColourGroupId = 4;
constexpr int kGameModeGroupId = 5;
// Upper bound of a colour channel, used to clamp typed values and as the range of the colour bars.
constexpr int kColourMaximum = 255;
constexpr int kRepeatTestLength = 255;

// Indexed by page number: 0 performance, 1 backlight, 2 assignment, the same order as the handlers
// in BuildPages.
constexpr std::array<std::string_view, kPageCountOfModel> kPageFiles = {"skin_performance.ini", "skin_backlight.ini",
                                                                        "skin_assignment.ini"};
constexpr std::string_view kPictureFile = "skin_keyboard.ini";

// One page as the model object keeps it.
class PageOfModel final : public device::PageSkin
{
public:
    // Keeps a reference to the pages object, which is why the destructor has the model free these
    // objects first.
    PageOfModel(TModelPages& pages, Page page) : pages_(pages), page_(page) {}
    void Show() override { pages_.ShowPage(static_cast<int>(page_)); }
    // The performance page has no picture, so its mouse reset leaves the picture alone.
    void ResetMouse() override
    {
        if (skin::TSkin* skin = pages_.PageSkin(page_)) {
            skin->ResetMouse();
        }
        if (page_ != Page::Performance && pages_.Picture() != nullptr) {
            pages_.Picture()->Skin().ResetMouse();
        }
    }
    void SetFont(const std::string& fontName, int charset) override
    {
        if (skin::TSkin* skin = pages_.PageSkin(page_)) {
            skin->SetSkinFont(fontName, static_cast<std::uint8_t>(charset), true);
        }
        if (page_ == Page::Backlight && pages_.Picture() != nullptr) {
            pages_.Picture()->Skin().SetSkinFont(fontName, static_cast<std::uint8_t>(charset), true);
        }
    }

private:
    TModelPages& pages_;
    Page page_;
};

// Joins with a forward slash, e.g. folder k1 and file skin_keyboard.ini give k1/skin_keyboard.ini.
std::string SkinPath(std::string_view folder, std::string_view file)
{
    return std::string(folder) + "/" + std::string(file);
}

core::Colour ColourOfFields(const skin::ColourSet& set)
{
    // A missing field reads 0, text that is not a number reads 0 through QString::toInt, and other
    // values are clamped, e.g. 300 gives 255 and -5 gives 0.
    const auto value = [](const QLineEdit* field) {
        return static_cast<std::uint8_t>(std::clamp(field != nullptr ? field->text().toInt() : 0, 0, kColourMaximum));
    };
    return core::MakeColour(value(set.red), value(set.green), value(set.blue));
}

// Gives an empty caption when no menu item has the value, so the drop-down shows no text.
std::string CaptionOfValue(const std::vector<MenuItem>& menu, int value)
{
    const auto found =
        std::find_if(menu.begin(), menu.end(), [value](const MenuItem& item) { return item.value == value; });
    return found != menu.end() ? found->caption : std::string();
}

void SetVisible(QWidget* control, bool visible)
{
    if (control != nullptr) {
        control->setVisible(visible);
    }
}

} // namespace

TModelPages::TModelPages(device::TKeyboardModel& model, PageHost& host) : model_(model), host_(host)
{
    // Registers as the model's view; the destructor undoes this.
    model_.SetView(this);
}

TModelPages::~TModelPages()
{
    // The model keeps page objects that point here: they go first.
    model_.FreePageSkins();
    // The view is cleared only while it is still this object, so a view set later is kept.
    if (model_.View() == this) {
        model_.SetView(nullptr);
    }
}

// ---- Building ---------------------------------------------------------------------------------------------

bool TModelPages::CreateResources()
{
    const auto keyPanel = [this](QWidget&) { OnKeyPanelChanged(); };
    const auto keyFields = [this](QWidget&) { OnKeyFieldsChanged(); };
    const auto sidePanel = [this](QWidget&) { OnSidePanelChanged(); };
    // Stops at the first control the host fails to create; the side colour set gets no fields
    // handler.
    return host_.CreateEdit(repeatTest_, nullptr, kRepeatTestLength) &&
           host_.CreateColourSet(keyColours_, keyPanel, keyFields) &&
           host_.CreateColourSet(sideColours_, sidePanel, nullptr);
}

std::vector<std::unique_ptr<device::PageSkin>> TModelPages::BuildPages(const std::filesystem::path& skinsFolder,
                                                                       int left, int top)
{
    // Without the host controls no page is built, and the caller gets an empty list.
    if (!CreateResources()) {
        return {};
    }
    // Skins and the picture from an earlier build are discarded before new ones are made.
    picture_.reset();
    for (auto& skin : skins_) {
        skin.reset();
    }
    // -1 means no page is shown, which makes PagesShown false and leaves the page-dependent
    // refresh steps out.
    shownPage_ = -1;
    const std::string_view folder = model_.Description().skinFolder;
    QWidget* window = &host_.PageWindow();
    // A null element is ignored by each page handler.
    const std::array<skin::SkinHandler, kPageCountOfModel> handlers = {
        [this](skin::TSkin&, skin::TSkinButton* element) {
            if (element != nullptr) {
                OnPerformanceElement(*element);
            }
        },
        [this](skin::TSkin&, skin::TSkinButton* element) {
            if (element != nullptr) {
                OnBacklightElement(*element);
            }
        },
        [this](skin::TSkin&, skin::TSkinButton* element) {
            if (element != nullptr) {
                OnAssignmentElement(*element);
            }
        },
    };
    // When one page fails to load, every page skin is discarded and an empty list returned, so no
    // half set of pages remains.
    for (std::size_t page = 0; page < skins_.size(); ++page) {
        skins_[page] =
            skin::TSkin::CreateSkin(skinsFolder, SkinPath(folder, kPageFiles[page]), window, handlers[page], left, top);
        if (!skins_[page]) {
            for (auto& skin : skins_) {
                skin.reset();
            }
            return {};
        }
        skins_[page]->SetDraggable(false);
        if (skin::ImageControl* image = skins_[page]->Image()) {
            // Each page image is marked for ShowPage and stays hidden until a page is chosen.
            image->setProperty(kPageProperty.data(), true);
            image->hide();
        }
    }
    skin::TSkin& backlight = *skins_[static_cast<std::size_t>(Page::Backlight)];
    // The picture sits on the backlight page's placeholder, offset by the page origin, e.g. left
    // 10 and a placeholder at 200 put it at x 210. Without a placeholder there is no picture, and
    // every use of picture_ checks for that.
    if (const skin::TSkinButton* place = backlight.FindButton(kPicturePlace)) {
        picture_ = KeyboardPicture::Load(skinsFolder, SkinPath(folder, kPictureFile), window,
                                         left + place->Rectangle().left, top + place->Rectangle().top,
                                         [this](int keyId, std::string_view element) { OnKeyClicked(keyId, element); });
        // The placeholder is hidden so only the picture shows in its place.
        backlight.SetVisible(kPicturePlace, false);
    }
    // The picture's image is marked too, so switching pages hides it along with the page images.
    if (picture_ && picture_->Skin().Image() != nullptr) {
        picture_->Skin().Image()->setProperty(kPageProperty.data(), true);
    }
    SetUpPerformancePage();
    SetUpBacklightPage();
    SetUpAssignmentPage();
    RebuildMenus();
    // A fresh build starts with no selected keys and no clickable keys.
    SetKeySelection(false);
    SetKeysClickable(false);

    std::vector<std::unique_ptr<device::PageSkin>> built;
    // One page object per page, in page-number order.
    for (int page = 0; page < kPageCountOfModel; ++page) {
        built.push_back(std::make_unique<PageOfModel>(*this, static_cast<Page>(page)));
    }
    return built;
}

bool TModelPages::HasSideLights() const
{
    // Side controls and menus exist only when the protocol reports at least one side light.
    return model_.Description().Protocol().sideLightCount > 0;
}

// Every caption starts empty in its look; ApplyLanguage gives the texts. Disabled controls draw their
// captions grey.
void TModelPages::SetUpCaptions(skin::TSkin& skin, Page page)
{
    for (const CaptionElement& caption : CaptionsOf(page)) {
        // A grey caption takes light grey and white as its second and third colours; any other
        // colour keeps its own colour in all three.
        const bool lit = caption.colour == kGrey;
        const skin::LookColours colours(caption.colour, lit ? kLightGrey : caption.colour,
                                        lit ? kWhite : caption.colour, kDisabledGrey);
        // Text starts empty; CaptionPage fills it in the current language.
        skin.SetCaptionStyle(caption.name, std::string(), caption.alignment, caption.size, 0, colours, false,
                             caption.multiLine, false);
    }
}

void TModelPages::SetUpPerformancePage()
{
    skin::TSkin& skin = *skins_[static_cast<std::size_t>(Page::Performance)];
    SetUpCaptions(skin, Page::Performance);
    skin.MakeGroupMember(kRolloverGroup, kRolloverGroupId);
    for (const SliderElement& slider : kPerformanceSliders) {
        // Each slider runs from 0 to its own maximum.
        skin.MakeSlider(slider.name, 0, slider.maximum, 0, slider.reversed, true, false, 0, 0, 0, 0, false);
    }
}

void TModelPages::SetUpBacklightPage()
{
    skin::TSkin& skin = *skins_[static_cast<std::size_t>(Page::Backlight)];
    SetUpCaptions(skin, Page::Backlight);
    skin.MakeGroupMember(kLightModeGroup, kLightModeGroupId);
    skin.MakeGroupMember(kBasicColourButtons, kColourGroupId);
    skin.MakeGroupMember(kSideColourButtons, kSideColourGroupId);
    for (std::string_view name : kBasicColourButtons) {
        skin.MakeColourBox(name);
    }
    for (std::string_view name : kSideColourButtons) {
        skin.MakeColourBox(name);
    }
    skin.MakeColourBox("Color Preview");
    for (std::string_view bar : kColourBars) {
        // Bars run over the full channel range 0 to 255.
        skin.MakePercentBar(bar, 0, kColourMaximum, 0, kColourMaximum, false, false);
    }
    for (const SliderElement& slider : kBacklightSliders) {
        skin.MakeSlider(slider.name, 0, slider.maximum, 0, slider.reversed, true, false, 0, 0, 0, 0, false);
    }
    // The places of the run-time controls show nothing of their own.
    for (std::string_view place : {kKeyPanelPlace, kKeyTrackPlace, kSidePanelPlace, kSideTrackPlace}) {
        skin.SetVisible(place, false);
    }
    // The skin's own field elements are hidden; the host's edits are placed over them in
    // RefreshColourControls.
    for (std::string_view field : kColourFields) {
        skin.SetVisible(field, false);
    }
}

void TModelPages::SetUpAssignmentPage()
{
    skin::TSkin& skin = *skins_[static_cast<std::size_t>(Page::Assignment)];
    SetUpCaptions(skin, Page::Assignment);
    skin.MakeGroupMember(kGameModeGroup, kGameModeGroupId);
    for (const device::GameOptionBox& box : device::kGameOptionBoxes) {
        // Option boxes join with group id -1 rather than a numbered group.
        skin.MakeGroupMember(box.element, -1, false);
    }
    // The last option box starts checked; RefreshAssignmentControls sets the real state.
    skin.SetChecked(device::kGameOptionBoxes.back().element, true);
}

void TModelPages::RebuildMenus()
{
    const device::ModelDescription& model = model_.Description();
    device::DeviceServices& services = model_.Services();
    effectMenu_.clear();
    // Effects appear in the model's order; each code indexes the effect table and becomes the
    // item's value.
    for (std::uint8_t code : model.effectMenuOrder) {
        effectMenu_.push_back({services.Text(device::kKeyEffects[code].nameRow), code});
    }
    userMapMenu_.clear();
    const std::string customise = services.Text(core::kTextCustomize);
    // One user map item for each colour map, with values 0 up to the map count minus one.
    for (std::size_t map = 0; map < model.Protocol().colourMapCount; ++map) {
        userMapMenu_.push_back({device::UserMapCaption(customise, static_cast<int>(map)), static_cast<int>(map)});
    }
    sideEffectMenu_.clear();
    // Without side lights the side effect menu stays empty, so its caption lookups give no text.
    if (HasSideLights()) {
        for (const device::LightEffect& effect : device::kSideEffects) {
            sideEffectMenu_.push_back({services.Text(effect.nameRow), effect.code});
        }
    }
}

// ---- Languages and fonts ------------------------------------------------------------------------------------

void TModelPages::CaptionPage(Page page)
{
    skin::TSkin* skin = PageSkin(page);
    if (skin == nullptr) {
        return;
    }
    for (const CaptionElement& caption : CaptionsOf(page)) {
        // A caption with a text row is translated; otherwise fixed text is used if present, and a
        // caption with neither is left as it is.
        if (caption.row >= 0) {
            skin->SetCaption(caption.name, model_.Services().Text(caption.row));
        } else if (!caption.fixedText.empty()) {
            skin->SetCaption(caption.name, std::string(caption.fixedText));
        }
    }
}

void TModelPages::ApplyLanguage()
{
    for (Page page : {Page::Performance, Page::Backlight, Page::Assignment}) {
        CaptionPage(page);
    }
    // Menus are rebuilt before the refreshes so drop-down captions come from the new language.
    RebuildMenus();
    RefreshRepeatCaptions();
    RefreshBacklightPage();
}

void TModelPages::SetPagesFont(const std::string& fontName, int charset)
{
    for (auto& skin : skins_) {
        if (skin) {
            skin->SetSkinFont(fontName, static_cast<std::uint8_t>(charset), true);
        }
    }
    if (picture_) {
        picture_->Skin().SetSkinFont(fontName, static_cast<std::uint8_t>(charset), true);
    }
}

// ---- Showing and switching ----------------------------------------------------------------------------------

void TModelPages::ShowPage(int index)
{
    // An index out of range or a page that was never built is ignored.
    if (index < 0 || index >= kPageCountOfModel || !skins_[static_cast<std::size_t>(index)]) {
        return;
    }
    QWidget& window = host_.PageWindow();
    // Hides every marked widget in the window, the picture included.
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (child->property(kPageProperty.data()).toBool()) {
            child->hide();
        }
    }
    if (skin::ImageControl* image = skins_[static_cast<std::size_t>(index)]->Image()) {
        image->show();
        image->raise();
    }
    shownPage_ = index;
    if (picture_) {
        // The picture shows on the backlight and assignment pages only, above the page image just
        // raised.
        picture_->Show(index != static_cast<int>(Page::Performance));
    }
    model_.RestartTimers();
}

bool TModelPages::PagesShown() const
{
    // True only when a page index is set, its skin and image exist and the image is not hidden.
    return shownPage_ >= 0 && skins_[static_cast<std::size_t>(shownPage_)] &&
           skins_[static_cast<std::size_t>(shownPage_)]->Image() != nullptr &&
           !skins_[static_cast<std::size_t>(shownPage_)]->Image()->isHidden();
}

bool TModelPages::IsLeftButtonDown() const
{
    return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
}

// Reads the modifier state at the time of the call rather than from an event.
bool TModelPages::CtrlHeld()
{
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

// Everything is switched off first, so leaving a page drops its colours and clicks; only the
// chosen page turns its own back on.
void TModelPages::PageSelected(int index)
{
    if (picture_) {
        picture_->SetColourDisplay(false);
    }
    SetKeySelection(false);
    SetKeysClickable(false);
    if (index == static_cast<int>(Page::Backlight) && picture_) {
        picture_->SetColourDisplay(true);
    } else if (index == static_cast<int>(Page::Assignment)) {
        SetKeysClickable(true);
    }
}

void TModelPages::PageShown(int index)
{
    // Assignment captions on the picture are cleared whenever another page is shown.
    if (picture_ && index != static_cast<int>(Page::Assignment)) {
        picture_->ClearKeyAssignments();
    }
    if (index == static_cast<int>(Page::Performance)) {
        if (repeatTest_ != nullptr) {
            repeatTest_->clear();
            // The repeat test field is emptied and placed over its placeholder each time the
            // performance page shows.
            host_.PlaceOverElement(*skins_[0], kRepeatTestPlace, *repeatTest_, false);
        }
    } else if (index == static_cast<int>(Page::Backlight)) {
        RefreshBacklightPage();
    } else if (index == static_cast<int>(Page::Assignment)) {
        RefreshAssignmentControls();
        RefreshKeyCaptions(-1);
    }
    if (picture_) {
        picture_->Skin().Refresh(true);
    }
}

void TModelPages::SetKeySelection(bool on)
{
    if (picture_) {
        // An empty bitset shows every key unpressed.
        picture_->ShowSelection(on ? model_.Lighting().KeySelection() : std::bitset<device::kKeyIdCount>());
    }
}

void TModelPages::SetKeysClickable(bool on)
{
    if (picture_) {
        picture_->SetKeysClickable(on);
    }
}

void TModelPages::KeySelectionChanged()
{
    SetKeySelection(true);
}

void TModelPages::ShowLedPicture(const device::LedPicture& picture)
{
    if (picture_) {
        picture_->ShowLeds(picture);
    }
}

// ---- Refreshing ------------------------------------------------------------------------------------------------

void TModelPages::RefreshPages(int which)
{
    // which -1 refreshes every page; 0, 1 and 2 refresh one page by number.
    if (which == -1 || which == 0) {
        RefreshPerformanceControls();
    }
    if (which == -1 || which == 1) {
        RefreshBacklightPage();
    }
    if (which == -1 || which == 2) {
        RefreshAssignmentControls();
        RefreshKeyCaptions(-1);
    }
}

void TModelPages::RefreshRepeatCaptions()
{
    skin::TSkin* skin = PageSkin(Page::Performance);
    if (skin == nullptr) {
        return;
    }
    const device::ModelProfile& profile = model_.Profiles().Current();
    device::DeviceServices& services = model_.Services();
    skin->SetCaption("Repeat Delay Caption",
                     device::RepeatDelayCaption(services.Text(core::kTextRepeatDelay), profile.RepeatDelay()));
    skin->SetCaption("Repeat Speed Caption",
                     device::RepeatRateCaption(services.Text(core::kTextRepeatSpeed), profile.RepeatRate()));
}

void TModelPages::RefreshPerformanceControls()
{
    skin::TSkin* skin = PageSkin(Page::Performance);
    if (skin == nullptr) {
        return;
    }
    const device::ModelProfile& profile = model_.Profiles().Current();
    // A rollover state of 1 checks the second button (full key); any other value checks the first
    // (sixteen key), matching OnPerformanceElement.
    const bool fullKey = profile.State(device::state_byte::kRollover) == 1;
    skin->SetChecked(kRolloverGroup[fullKey ? 1 : 0], true);
    skin->SetSliderPosition("Repeat Delay", profile.RepeatDelay());
    skin->SetSliderPosition("Repeat Speed", profile.RepeatRate());
    RefreshRepeatCaptions();
}

void TModelPages::RefreshAssignmentControls()
{
    skin::TSkin* skin = PageSkin(Page::Assignment);
    if (skin == nullptr) {
        return;
    }
    const device::ModelProfile& profile = model_.Profiles().Current();
    // Like the keys of the picture, the game-mode controls act only on a keyboard whose description was read: one
    // with firmware the program does not support shows them greyed too.
    const device::KeyboardMatrix matrix = model_.Link().Matrix();
    // A matrix with zero rows or columns leaves the game-mode controls disabled.
    const bool usable = matrix.rows > 0 && matrix.columns > 0;
    skin->SetEnabled(kGameModeGroup, usable);
    // A non-zero game mode checks the first group button, the one that turns game mode on in
    // OnAssignmentElement.
    skin->SetChecked(kGameModeGroup[profile.State(device::state_byte::kGameMode) != 0 ? 0 : 1], true);
    const std::uint8_t options = profile.State(device::state_byte::kGameOptions);
    for (const device::GameOptionBox& box : device::kGameOptionBoxes) {
        skin->SetEnabled(box.element, usable);
        // A box with bit 0 is always checked; others follow their bit, e.g. options 0x05 checks a
        // box with bit 0x04 but not one with bit 0x02.
        skin->SetChecked(box.element, box.bit == 0 || (options & box.bit) != 0);
    }
}

void TModelPages::RefreshBacklightPage()
{
    skin::TSkin* skin = PageSkin(Page::Backlight);
    if (skin == nullptr) {
        return;
    }
    const device::ModelProfile& profile = model_.Profiles().Current();
    const device::BacklightControls controls = device::BacklightControlsOf(profile);
    const bool userMode = profile.State(device::state_byte::kUserMode) != 0;

    // A state value missing from its menu leaves the drop-down caption empty.
    skin->SetCaption(kEffectDropDown, CaptionOfValue(effectMenu_, profile.State(device::state_byte::kEffect)));
    skin->SetCaption(kUserMapDropDown, CaptionOfValue(userMapMenu_, profile.State(device::state_byte::kUserMap)));
    skin->SetChecked(kLightModeGroup[userMode ? 1 : 0], true);

    skin->SetEnabled(kSpeedControls, controls.speedEnabled);
    skin->SetSliderPosition("Speed", controls.speedPosition);
    skin->SetSliderPosition("Brightness", profile.State(device::state_byte::kBrightness));

    skin->SetEnabled(kBasicColourButtons, controls.colourButtonsEnabled);
    // Buttons below kMulticolourIndex show the effect colours; the button at that index is drawn
    // dark grey or as a gradient.
    for (int i = 0; i < device::kMulticolourIndex; ++i) {
        skin->SetColour(kBasicColourButtons[static_cast<std::size_t>(i)], device::EffectColour(profile, i), 0, false);
    }
    const std::string_view ninth = kBasicColourButtons[device::kMulticolourIndex];
    if (controls.ninthButtonDark) {
        skin->SetColour(ninth, kDarkGrey, 0, false);
    } else {
        skin->SetGradient(ninth, true);
    }
    // An index in range checks its button; any other index unchecks the whole set.
    if (controls.colourIndex >= 0 && controls.colourIndex <= device::kMulticolourIndex) {
        skin->SetChecked(kBasicColourButtons[static_cast<std::size_t>(controls.colourIndex)], true);
    } else {
        skin->SetChecked(kBasicColourButtons, false);
    }

    if (HasSideLights()) {
        const int sideEffect = profile.State(device::state_byte::kSideEffect);
        skin->SetCaption(kSideEffectDropDown, CaptionOfValue(sideEffectMenu_, sideEffect));
        skin->SetEnabled(kSideBrightnessControls, controls.sideBrightnessEnabled);
        skin->SetEnabled(kSideSpeedControls, controls.sideSpeedEnabled);
        skin->SetSliderPosition("Side Brightness", profile.State(device::state_byte::kSideBrightness));
        skin->SetSliderPosition("Side Speed", profile.State(device::state_byte::kSideSpeed));
        skin->SetEnabled(kSideColourButtons, controls.sideColourButtonsEnabled);
        for (int i = 0; i < device::kMulticolourIndex; ++i) {
            skin->SetColour(kSideColourButtons[static_cast<std::size_t>(i)],
                            profile.PaletteColour(device::kSidePalette, i), 0, false);
        }
        skin->SetGradient(kSideColourButtons[device::kMulticolourIndex], true);
        const int sideColour = profile.State(device::state_byte::kSideColour);
        // An out-of-range side colour leaves the side buttons' checks as they were.
        if (sideColour >= 0 && sideColour <= device::kMulticolourIndex) {
            skin->SetChecked(kSideColourButtons[static_cast<std::size_t>(sideColour)], true);
        }
    }

    // The button at kMulticolourIndex is excluded here, so it shows colour 0, while the fields
    // still appear for it.
    const bool hasColour = controls.colourIndex >= 0 && controls.colourIndex < device::kMulticolourIndex;
    const core::Colour shown = hasColour ? device::EffectColour(profile, controls.colourIndex) : 0;
    RefreshColourControls(controls, shown);
    skin->Refresh(false);
    // Keys paint on the backlight page only in user mode; the assignment page keeps its keys clickable through a
    // refresh of every page (after a key dialog, a profile change, the keyboard's own change).
    if (shownPage_ == static_cast<int>(Page::Backlight)) {
        // On the backlight page, keys take clicks only in user mode.
        SetKeysClickable(userMode);
    }
}

void TModelPages::RefreshColourControls(const device::BacklightControls& controls, core::Colour shown)
{
    skin::TSkin& skin = *skins_[static_cast<std::size_t>(Page::Backlight)];
    // The swatch, bars and captions update even when the page is hidden; placing the host controls
    // waits until it is shown.
    ShowColour(shown);
    for (std::string_view caption : kColourBarCaptions) {
        skin.SetEnabled(caption, controls.colourButtonsEnabled);
    }
    if (shownPage_ != static_cast<int>(Page::Backlight)) {
        return;
    }
    // Fields appear for every colour button index, the multicolour one included.
    const bool fields = controls.colourIndex >= 0 && controls.colourIndex <= device::kMulticolourIndex;
    const std::array<QLineEdit*, 3> edits = {keyColours_.red, keyColours_.green, keyColours_.blue};
    for (std::size_t i = 0; i < edits.size(); ++i) {
        if (edits[i] == nullptr) {
            continue;
        }
        if (fields) {
            // Each edit is placed over its field element before it is made visible.
            host_.PlaceOverElement(skin, kColourFields[i], *edits[i], false);
        }
        SetVisible(edits[i], fields);
        edits[i]->setEnabled(controls.colourButtonsEnabled);
    }
    // A control is placed only when it is turned on; either way its visibility follows the flag.
    const auto placeSet = [&](const skin::ColourSet& set, std::string_view panel, std::string_view track, bool on) {
        if (set.panel != nullptr && on) {
            host_.PlaceOverElement(skin, panel, *set.panel, false);
        }
        if (set.trackBar != nullptr && on) {
            host_.PlaceOverElement(skin, track, *set.trackBar, false);
        }
        SetVisible(set.panel, on);
        SetVisible(set.trackBar, on);
    };
    placeSet(keyColours_, kKeyPanelPlace, kKeyTrackPlace, controls.colourPanelEnabled);
    if (keyColours_.panel != nullptr && controls.colourPanelEnabled) {
        keyColours_.panel->SetColour(shown);
    }
    const device::ModelProfile& profile = model_.Profiles().Current();
    const bool sidePanel = HasSideLights() && controls.sideColourPanelEnabled;
    placeSet(sideColours_, kSidePanelPlace, kSideTrackPlace, sidePanel);
    if (sideColours_.panel != nullptr && sidePanel) {
        // The side panel shows the side palette colour at the current side colour index.
        sideColours_.panel->SetColour(
            profile.PaletteColour(device::kSidePalette, profile.State(device::state_byte::kSideColour)));
    }
}

// The preview swatch, the bars and the number fields show a colour; the fields do not feed back.
void TModelPages::ShowColour(core::Colour colour)
{
    skin::TSkin& skin = *skins_[static_cast<std::size_t>(Page::Backlight)];
    skin.SetColour("Color Preview", colour, 0, false);
    const std::array<int, 3> parts = {core::RedOf(colour), core::GreenOf(colour), core::BlueOf(colour)};
    const std::array<QLineEdit*, 3> edits = {keyColours_.red, keyColours_.green, keyColours_.blue};
    // While this flag is set, OnKeyFieldsChanged ignores the edits' text changes, so showing a
    // colour does not write it back to the lighting.
    showingColour_ = true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        skin.SetPercentValue(kColourBars[i], parts[i]);
        if (edits[i] != nullptr) {
            edits[i]->setText(QString::number(parts[i]));
        }
    }
    showingColour_ = false;
    skin.Refresh(false);
}

void TModelPages::RefreshKeyCaptions(int keyId)
{
    // Captions are drawn only while the model's current page is the assignment page.
    if (!picture_ || model_.CurrentPage() != static_cast<int>(Page::Assignment)) {
        return;
    }
    const device::KeyboardMatrix matrix = model_.Link().Matrix();
    const device::KeyAssignmentAreas areas = model_.Profiles().AssignmentAreas(model_.CurrentProfile());
    device::DeviceServices& services = model_.Services();
    const device::TextLookup texts = [&services](int row) { return services.Text(row); };
    const device::DialogSummary summary = [&texts](const device::ButtonRecord& record, int mode) {
        return macro::AssignmentText(record, mode, texts);
    };
    for (int key : picture_->Keys()) {
        // keyId -1 redraws every key; a non-negative id redraws only that key.
        if (keyId >= 0 && key != keyId) {
            continue;
        }
        const int keyIndex = device::KeyIndexOf(matrix, key);
        // A key missing from the matrix is shown disabled and without a caption.
        if (keyIndex < 0) {
            picture_->ShowKeyAssignment(key, false, std::string(), false);
            continue;
        }
        const std::string caption = device::AssignmentPageCaption(areas, keyIndex, texts, summary);
        // A key shows pressed exactly when it has a caption.
        picture_->ShowKeyAssignment(key, true, caption, !caption.empty());
    }
    picture_->Skin().Refresh(false);
}

// ---- Handlers ---------------------------------------------------------------------------------------------------

void TModelPages::OnPerformanceElement(skin::TSkinButton& element)
{
    const std::string& name = element.Name();
    // The first rollover button chooses sixteen key, the second full key.
    if (name == kRolloverGroup[0]) {
        model_.Performance().SetRollover(device::Rollover::SixteenKey);
    } else if (name == kRolloverGroup[1]) {
        model_.Performance().SetRollover(device::Rollover::FullKey);
    } else if (name == "Repeat Delay") {
        model_.Performance().SetRepeatDelay(element.Position());
    } else if (name == "Repeat Speed") {
        model_.Performance().SetRepeatRate(element.Position());
    }
}

void TModelPages::OnBacklightElement(skin::TSkinButton& element)
{
    const std::string& name = element.Name();
    skin::TSkin& skin = *skins_[static_cast<std::size_t>(Page::Backlight)];
    if (name == kLightModeGroup[0]) {
        model_.Lighting().SetUserMode(false);
    } else if (name == kLightModeGroup[1]) {
        model_.Lighting().SetUserMode(true);
    } else if (name == kEffectDropDown) {
        // The popup offers the menu, and the chosen item's value goes to the model.
        host_.ShowElementPopup(effectMenu_, skin, name, [this](int code) { model_.Lighting().ChooseKeyEffect(code); });
    } else if (name == kUserMapDropDown) {
        host_.ShowElementPopup(userMapMenu_, skin, name, [this](int map) { model_.Lighting().ChooseUserMap(map); });
    } else if (name == kSideEffectDropDown && HasSideLights()) {
        host_.ShowElementPopup(sideEffectMenu_, skin, name,
                               [this](int code) { model_.Lighting().ChooseSideEffect(code); });
    } else if (name == "Brightness") {
        model_.Lighting().SetBrightness(element.Position());
    } else if (name == "Speed") {
        model_.Lighting().SetEffectSpeed(element.Position());
    } else if (name == "Side Brightness") {
        model_.Lighting().SetSideBrightness(element.Position());
    } else if (name == "Side Speed") {
        model_.Lighting().SetSideSpeed(element.Position());
    } else if (const auto basic = std::find(kBasicColourButtons.begin(), kBasicColourButtons.end(), name);
               basic != kBasicColourButtons.end()) {
        // The button's position in the list is the colour index; the Ctrl state goes with it.
        model_.Lighting().ChooseBasicColour(static_cast<int>(basic - kBasicColourButtons.begin()), CtrlHeld());
    } else if (const auto side = std::find(kSideColourButtons.begin(), kSideColourButtons.end(), name);
               side != kSideColourButtons.end() && HasSideLights()) {
        model_.Lighting().ChooseSideColour(static_cast<int>(side - kSideColourButtons.begin()));
    }
}

void TModelPages::OnAssignmentElement(skin::TSkinButton& element)
{
    const std::string& name = element.Name();
    // The first game-mode button turns game mode on, the second turns it off.
    if (name == kGameModeGroup[0] || name == kGameModeGroup[1]) {
        model_.Performance().SetGameMode(name == kGameModeGroup[0]);
        return;
    }
    for (const device::GameOptionBox& box : device::kGameOptionBoxes) {
        if (name != box.element) {
            continue;
        }
        // A box with bit 0 cannot be unchecked: it is checked again and the model is not told.
        if (box.bit == 0) {
            PageSkin(Page::Assignment)->SetChecked(name, true);
        } else {
            model_.Performance().SetGameOption(box.bit, element.Checked());
        }
    }
}

void TModelPages::OnKeyClicked(int keyId, std::string_view element)
{
    if (shownPage_ == static_cast<int>(Page::Assignment)) {
        // Keys missing from the matrix open no menu; after the menu, only the clicked key's
        // caption is redrawn.
        if (device::KeyIndexOf(model_.Link().Matrix(), keyId) < 0) {
            return;
        }
        host_.ShowAssignmentMenu(model_, keyId, picture_->Skin(), element,
                                 [this, keyId] { RefreshKeyCaptions(keyId); });
    } else if (shownPage_ == static_cast<int>(Page::Backlight) &&
               model_.Profiles().Current().State(device::state_byte::kUserMode) != 0) {
        model_.Lighting().ClickKey(keyId, CtrlHeld());
    }
}

// ---- Colour controls ----------------------------------------------------------------------------------------

void TModelPages::OnKeyPanelChanged()
{
    if (keyColours_.panel == nullptr) {
        return;
    }
    // The panel's colour goes to the lighting, then ShowColour updates swatch, bars and fields
    // under its guard.
    const core::Colour colour = keyColours_.panel->Colour();
    model_.Lighting().SetPanelColour(colour);
    ShowColour(colour);
}

void TModelPages::OnKeyFieldsChanged()
{
    // Skips changes made by ShowColour itself, so the fields do not feed back.
    if (showingColour_) {
        return;
    }
    const core::Colour colour = ColourOfFields(keyColours_);
    skin::TSkin& skin = *skins_[static_cast<std::size_t>(Page::Backlight)];
    skin.SetPercentValue(kColourBars[0], core::RedOf(colour));
    skin.SetPercentValue(kColourBars[1], core::GreenOf(colour));
    skin.SetPercentValue(kColourBars[2], core::BlueOf(colour));
    skin.SetColour("Color Preview", colour, 0, true);
    if (keyColours_.panel != nullptr) {
        keyColours_.panel->SetColour(colour);
    }
    model_.Lighting().SetPanelColour(colour);
}

void TModelPages::OnSidePanelChanged()
{
    // Side panel changes reach the lighting only when the model has side lights.
    if (sideColours_.panel != nullptr && HasSideLights()) {
        model_.Lighting().SetSidePanelColour(sideColours_.panel->Colour());
    }
}

} // namespace pages
