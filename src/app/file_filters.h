#pragma once

#include "app/desktop.h"

#include <string>
#include <vector>

namespace app {

// The choices a file dialog offers for a request, each as "Title (patterns)". The request's filter is
// "Title|pattern", optionally followed by more "|Title|pattern" pairs, patterns separated by ';'. The first choice
// shows the files of the default extension ("*" and the extension; every file without one); the others their
// own patterns.
std::vector<std::string> FileDialogFilters(const FileRequest& request);

} // namespace app
