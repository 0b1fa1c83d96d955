/*
 * Loads a keyboard skin and turns its elements into a picture of keys. Load creates the skin with
 * a handler that passes each element event to OnElement, then SetUp records which key ids have a
 * clickable element and makes every key, indicator and side light a tinted cell. ShowLeds always
 * stores the LED picture in leds_, but paints it only while colourDisplay_ is on, so turning
 * colour display back on repaints the last picture. The assignment page draws through
 * ShowKeyAssignment, whose fitted captions are cached by font face, key area and text.
 * ClearKeyAssignments undoes that look for every recorded key.
 */
#include "device/pages/keyboard_picture.h"

#include "device/pages/key_caption.h"
#include "device/pages/page_elements.h"

#include <algorithm>

namespace pages {

namespace {

constexpr int kFullOpacity = 100;

} // namespace

std::unique_ptr<KeyboardPicture> KeyboardPicture::Load(const std::filesystem::path& skinsFolder,
                                                       std::string_view fileName, QWidget* owner, int x, int y,
                                                       KeyClick onKeyClick)
{
    // The constructor is private, so std::make_unique cannot reach it and the object is made with
    // new here.
    std::unique_ptr<KeyboardPicture> picture(new KeyboardPicture());
    // The handler captures this raw address, which stays the same when the unique_ptr is returned,
    // since only the pointer moves.
    KeyboardPicture* self = picture.get();
    picture->skin_ = skin::TSkin::CreateSkin(
        skinsFolder, fileName, owner, [self](skin::TSkin&, skin::TSkinButton* element) { self->OnElement(element); }, x,
        y);
    // When the skin fails to load, the partly built picture is destroyed and the caller gets null.
    if (!picture->skin_) {
        return nullptr;
    }
    // The callback is set only after the skin exists, and OnElement drops events while it is
    // empty, so no click arrives half set up.
    picture->onKeyClick_ = std::move(onKeyClick);
    picture->SetUp();
    return picture;
}

void KeyboardPicture::SetUp()
{
    skin::TSkin& skin = *skin_;
    skin.SetDraggable(false);
    // A key id counts as a key only when it is not display-only and the skin has a button of its
    // name; Keys(), selection and caption loops cover just these ids.
    for (int keyId = 0; keyId < device::kKeyIdCount; ++keyId) {
        const std::string_view name = device::KeyIdName(keyId);
        const bool displayOnly = std::find(device::kDisplayOnlyKeyNames.begin(), device::kDisplayOnlyKeyNames.end(),
                                           name) != device::kDisplayOnlyKeyNames.end();
        if (!displayOnly && skin.FindButton(name) != nullptr) {
            keys_.push_back(keyId);
            skin.MakeKeyTint(name, kFullOpacity);
        }
    }
    // The Enter extension has no key id of its own, so the loop above never tints it.
    skin.MakeKeyTint(device::kEnterExtensionName, kFullOpacity);
    // The two parts of the L-shaped Enter key light and react together.
    skin.LinkCompanion(device::KeyIdName(device::kEnterKeyId), device::kEnterExtensionName, true, true, false);
    // Display-only keys, indicators and side lights take colour but are disabled, so OnElement's
    // enabled check never reports them.
    for (std::string_view name : device::kDisplayOnlyKeyNames) {
        skin.MakeKeyTint(name, kFullOpacity);
        skin.SetEnabled(name, false);
    }
    for (std::string_view name : device::kStateIndicatorNames) {
        skin.MakeKeyTint(name, kFullOpacity);
        skin.SetEnabled(name, false);
    }
    // Lights are numbered from 1 up to and including kSideLightCount, while their parts start at
    // 0.
    for (int light = 1; light <= device::kSideLightCount; ++light) {
        for (int part = 0; part < device::kSideLightParts; ++part) {
            const std::string name = device::SideLightElementName(light, part);
            skin.MakeKeyTint(name, kFullOpacity);
            skin.SetEnabled(name, false);
        }
    }
    // The picture starts with no light and hidden; the pages decide when it shows.
    SetColourDisplay(false);
    Show(false);
}

void KeyboardPicture::Show(bool visible)
{
    // Without an image control, Show does nothing and IsShown reports false.
    if (skin::ImageControl* image = skin_->Image()) {
        image->setVisible(visible);
        if (visible) {
            // Raising puts the picture above page images that were shown before it.
            image->raise();
        }
    }
}

bool KeyboardPicture::IsShown() const
{
    const skin::ImageControl* image = skin_->Image();
    return image != nullptr && !image->isHidden();
}

void KeyboardPicture::SetColourDisplay(bool on)
{
    colourDisplay_ = on;
    if (on) {
        // This passes leds_ itself, which ShowLeds recognises by address and does not copy onto
        // itself.
        ShowLeds(leds_);
        return;
    }
    // An opacity of 0 leaves every pixel of a cell as the picture has it.
    for (int keyId : keys_) {
        skin_->SetColour(device::KeyIdName(keyId), 0, 0, false);
    }
    skin_->Refresh(false);
}

void KeyboardPicture::ShowLeds(const device::LedPicture& picture)
{
    // The address test lets SetColourDisplay replay the stored picture without a self-copy.
    if (&picture != &leds_) {
        leds_ = picture;
    }
    // With colour display off, the picture is still stored so that switching back on shows it.
    if (!colourDisplay_) {
        return;
    }
    for (const device::LedPaint& paint : leds_) {
        skin_->SetColour(paint.element, paint.colour, static_cast<std::uint8_t>(paint.opacity), false);
    }
    skin_->Refresh(false);
}

void KeyboardPicture::ShowSelection(const std::bitset<device::kKeyIdCount>& selection)
{
    for (int keyId : keys_) {
        // Only recorded keys are set; bits for ids without an element are ignored.
        skin_->SetChecked(device::KeyIdName(keyId), selection.test(static_cast<std::size_t>(keyId)));
    }
    skin_->Refresh(false);
}

void KeyboardPicture::ShowKeyAssignment(int keyId, bool enabled, const std::string& caption, bool assigned)
{
    const std::string_view name = device::KeyIdName(keyId);
    skin::TSkinButton* element = skin_->FindButton(name);
    if (element == nullptr) {
        return;
    }
    // The reference points into an unordered_map, whose element references stay valid when later
    // captions are inserted.
    const KeyCaption& fitted = FittedCaption(element->TextArea(), caption);
    skin_->SetCaptionStyle(*element, fitted.text, 0, fitted.size, 0, skin::LookColours(kWhite, kWhite, kWhite, kGrey),
                           false, true, false);
    // A shortened caption tells the whole one when the pointer rests on the key.
    skin_->SetHint(name, fitted.shortened ? caption : std::string(), fitted.shortened, false);
    skin_->SetEnabled(name, enabled);
    // A disabled key never shows pressed, even when it has an assignment.
    skin_->SetChecked(name, enabled && assigned);
}

const KeyCaption& KeyboardPicture::FittedCaption(const skin::Rect& area, const std::string& caption)
{
    const QString& face = skin_->Canvas().FontFace();
    std::string key = face.toStdString();
    // The cache key joins face, area size and caption with newlines, e.g. face Arial, a 40 by 20
    // area and caption Copy give "Arial\n40x20\nCopy".
    key += '\n' + std::to_string(area.Width()) + 'x' + std::to_string(area.Height()) + '\n' + caption;
    auto found = fittedCaptions_.find(key);
    if (found == fittedCaptions_.end()) {
        // Fitting runs only on a miss, once for each distinct face, area and caption.
        found = fittedCaptions_.emplace(std::move(key), FitKeyCaption(face, area, caption)).first;
    }
    return found->second;
}

void KeyboardPicture::ClearKeyAssignments()
{
    for (int keyId : keys_) {
        const std::string_view name = device::KeyIdName(keyId);
        skin_->SetCaption(name, std::string());
        skin_->SetHint(name, std::string(), false, false);
        skin_->SetEnabled(name, true);
        skin_->SetChecked(name, false);
    }
    skin_->Refresh(false);
}

void KeyboardPicture::OnElement(skin::TSkinButton* element)
{
    // Events are dropped for a null element, while keys are not clickable, or when no callback was
    // given.
    if (element == nullptr || !clickable_ || !onKeyClick_) {
        return;
    }
    int keyId = device::KeyIdOf(element->Name());
    // The extension reports the Enter key id, so both parts of the key act as one, while the
    // element name passed on is still the extension's.
    if (element->Name() == device::kEnterExtensionName) {
        keyId = device::kEnterKeyId;
    }
    // Only non-negative ids from enabled elements reach the page.
    if (keyId >= 0 && element->Enabled()) {
        onKeyClick_(keyId, element->Name());
    }
}

} // namespace pages
