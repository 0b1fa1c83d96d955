/*
 * Splits the filter at every '|' and turns the parts into dialog choices. The first title is shown
 * with the default extension; each later title and pattern pair is shown with ';' turned into
 * spaces.
 */
#include "app/file_filters.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace app {

std::vector<std::string> FileDialogFilters(const FileRequest& request)
{
    std::vector<std::string> parts;
    std::string_view rest = request.filter;
    for (std::size_t bar = rest.find('|'); bar != std::string_view::npos; bar = rest.find('|')) {
        parts.emplace_back(rest.substr(0, bar));
        rest.remove_prefix(bar + 1);
    }
    parts.emplace_back(rest);

    std::vector<std::string> filters = {parts.front() + " (*" + request.defaultExtension + ")"};
    // Starting at 2 skips the first pattern part, and a trailing title without a pattern is
    // dropped. Example: "Profile|*.NFW|All|*" with ".NFW" gives "Profile (*.NFW)" and "All (*)".
    for (std::size_t i = 2; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        std::replace(patterns.begin(), patterns.end(), ';', ' ');
        filters.push_back(parts[i] + " (" + patterns + ")");
    }
    return filters;
}

} // namespace app
