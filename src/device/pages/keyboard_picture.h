#pragma once

#include "device/key_tables.h"
#include "device/model/led_picture.h"
#include "device/pages/key_caption.h"
#include "skin/skin.h"

#include <bitset>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pages {

// The keyboard picture of a model: every key a colour cell that shows the light the keyboard reports, the
// indicators and side lights shown only, key clicks handed to the page that shows the picture.
class KeyboardPicture
{
public:
    using KeyClick = std::function<void(int keyId, std::string_view element)>;

    // None when the skin cannot be loaded.
    static std::unique_ptr<KeyboardPicture> Load(const std::filesystem::path& skinsFolder, std::string_view fileName,
                                                 QWidget* owner, int x, int y, KeyClick onKeyClick);

    skin::TSkin& Skin() { return *skin_; }
    // The key ids that have an element on the picture.
    const std::vector<int>& Keys() const { return keys_; }

    void Show(bool visible);
    bool IsShown() const;

    // Without colour display the keys show no light; the LED preview is kept for when it comes back.
    void SetColourDisplay(bool on);
    bool ColourDisplay() const { return colourDisplay_; }
    void ShowLeds(const device::LedPicture& picture);
    // Clicks reach the page only while keys are clickable.
    void SetKeysClickable(bool on) { clickable_ = on; }
    bool KeysClickable() const { return clickable_; }
    // Selected keys show pressed.
    void ShowSelection(const std::bitset<device::kKeyIdCount>& selection);
    // The assignment page's look of a key: enabled, its caption fitted to the key, pressed when it has an
    // assignment.
    void ShowKeyAssignment(int keyId, bool enabled, const std::string& caption, bool assigned);
    // Every key enabled again, without captions and unpressed.
    void ClearKeyAssignments();

private:
    KeyboardPicture() = default;
    void SetUp();
    void OnElement(skin::TSkinButton* element);
    // Fitting measures text many times over; a key area, face and caption always fit the same way.
    const KeyCaption& FittedCaption(const skin::Rect& area, const std::string& caption);

    std::unique_ptr<skin::TSkin> skin_;
    std::vector<int> keys_;
    device::LedPicture leds_;
    KeyClick onKeyClick_;
    std::unordered_map<std::string, KeyCaption> fittedCaptions_;
    bool colourDisplay_ = false;
    bool clickable_ = false;
};

} // namespace pages
