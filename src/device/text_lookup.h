#pragma once

#include <functional>
#include <string>

namespace device {

// The language table's text of a row number; the application binds it to its current language.
using TextLookup = std::function<std::string(int row)>;

} // namespace device
