#pragma once

#include "skin_layout.h"

#include <string>
#include <vector>

namespace skingen {

// The macro manager and the macro selection dialog.
std::vector<SkinDef> MacroSkins();

// Captions of the macro windows that would be cut in some language, as CutPageCaptions tells them.
std::vector<std::string> CutMacroCaptions(const std::vector<SkinDef>& skins);

} // namespace skingen
