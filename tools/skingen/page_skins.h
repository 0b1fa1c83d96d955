#pragma once

#include "skin_layout.h"

#include "core/language.h"
#include "device/pages/page_elements.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace skingen {

// The three pages and the keyboard picture of each keyboard model, in the model's skin folder. The keyboard
// picture is drawn from the model's physical layout table; the backlight page leaves its place free.
std::vector<SkinDef> ModelPageSkins();

// Captions of the pages that would be cut in some language: "<skin>: <element> (<language>)", one a line.
// Each element is measured with the longest of its texts across the language tables.
std::vector<std::string> CutPageCaptions(const std::vector<SkinDef>& skins);
// The same for one skin and the caption table of its window.
std::vector<std::string> CutCaptionsIn(const SkinDef& skin, std::span<const pages::CaptionElement> captions);
// The texts a caption may show in one language.
using CaptionTexts = std::function<std::vector<std::string>(const core::LanguageTable& table)>;
// Where one element's caption would be cut, in every language and measured face, drawn in the given font style.
std::vector<std::string> CutCaption(const std::string& skinFile, const ElementDef& element,
                                    const pages::CaptionElement& caption, const CaptionTexts& texts,
                                    std::uint8_t style = 0);

} // namespace skingen
