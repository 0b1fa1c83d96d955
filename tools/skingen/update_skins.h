#pragma once

#include "skin_layout.h"

#include <string>
#include <vector>

namespace skingen {

// The two pages of the firmware update window: the list of keyboards with an update, and the update itself.
std::vector<SkinDef> UpdateSkins();

// The captions of the update window that some language would cut, as "file: element (language, face): text".
std::vector<std::string> CutUpdateCaptions(const std::vector<SkinDef>& skins);

} // namespace skingen
