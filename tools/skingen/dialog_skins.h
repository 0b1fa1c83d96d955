#pragma once

#include "skin_layout.h"

#include <string>
#include <vector>

namespace skingen {

// The skins of the edit dialogs: the profile manager and the light-sync editor.
std::vector<SkinDef> DialogSkins();

// Captions of the dialogs that would be cut in some language, as CutPageCaptions tells them.
std::vector<std::string> CutDialogCaptions(const std::vector<SkinDef>& skins);

} // namespace skingen
