#pragma once

#include "skin/skin.h"

#include <string>

namespace app {

// Where a firmware update shows its progress: a caption element and a percentage bar of some window's skin.
class ProgressTarget
{
public:
    void Bind(skin::TSkin* skin, const std::string& captionElement, const std::string& progressElement);
    void Unbind() { Bind(nullptr, {}, {}); }
    void SetRange(int minimum, int maximum, int value);
    void SetValue(int value);
    void Complete();
    void SetCaption(const std::string& text);

private:
    skin::TSkin* skin_ = nullptr;
    std::string caption_;
    std::string progress_;
};

} // namespace app
