/*
 * Maps skin element names to handlers. The map uses a transparent comparator, so Contains and
 * Handle can look up a string_view without building a std::string. Adding a name again overwrites
 * its handler.
 */
#include "app/element_table.h"

#include <utility>

namespace app {

void ElementTable::Add(std::string_view name, Handler handler)
{
    handlers_.insert_or_assign(std::string(name), std::move(handler));
}

void ElementTable::Add(std::initializer_list<std::string_view> names, const Handler& handler)
{
    for (std::string_view name : names) {
        Add(name, handler);
    }
}

bool ElementTable::Contains(std::string_view name) const
{
    return handlers_.find(name) != handlers_.end();
}

bool ElementTable::Handle(skin::TSkin& skin, skin::TSkinButton* element) const
{
    if (element == nullptr) {
        return false;
    }
    const auto found = handlers_.find(element->Name());
    // An empty std::function counts as no handler: Handle returns false instead of calling it.
    if (found == handlers_.end() || !found->second) {
        return false;
    }
    // A copy: a handler may rebuild the window and with it this table.
    const Handler handler = found->second;
    handler(skin, *element);
    return true;
}

} // namespace app
