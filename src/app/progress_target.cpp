/*
 * Forwards firmware-update progress to a caption element and a percentage element of a bound skin.
 * Every call does nothing while no skin is bound.
 */
#include "app/progress_target.h"

namespace app {

void ProgressTarget::Bind(skin::TSkin* skin, const std::string& captionElement, const std::string& progressElement)
{
    skin_ = skin;
    // Binding null also clears the element names.
    caption_ = skin != nullptr ? captionElement : std::string();
    progress_ = skin != nullptr ? progressElement : std::string();
}

void ProgressTarget::SetRange(int minimum, int maximum, int value)
{
    if (skin_ != nullptr) {
        skin_->SetPercentRange(progress_, minimum, maximum, value);
    }
}

void ProgressTarget::SetValue(int value)
{
    if (skin_ != nullptr) {
        skin_->SetPercentValue(progress_, value);
    }
}

void ProgressTarget::Complete()
{
    if (skin_ == nullptr) {
        return;
    }
    // Fills the bar to its own maximum; if the element is not found, nothing changes.
    if (const skin::TSkinButton* bar = skin_->FindButton(progress_)) {
        skin_->SetPercentValue(progress_, bar->Maximum());
    }
}

void ProgressTarget::SetCaption(const std::string& text)
{
    if (skin_ != nullptr) {
        skin_->SetCaption(caption_, text);
    }
}

} // namespace app
