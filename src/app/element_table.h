#pragma once

#include "skin/skin.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace app {

// What a window does when one of its skin's elements is used: one handler per element name.
class ElementTable
{
public:
    using Handler = std::function<void(skin::TSkin& skin, skin::TSkinButton& element)>;

    // Replaces an earlier handler of the name.
    void Add(std::string_view name, Handler handler);
    void Add(std::initializer_list<std::string_view> names, const Handler& handler);
    bool Contains(std::string_view name) const;
    // Runs the element's handler; false when it has none (or there is no element).
    bool Handle(skin::TSkin& skin, skin::TSkinButton* element) const;

private:
    std::map<std::string, Handler, std::less<>> handlers_;
};

} // namespace app
