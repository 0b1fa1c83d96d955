#pragma once

#include "skin/skin_description.h"

#include <QString>

#include <string>

namespace pages {

// Key captions on the assignment page: as large as this, and never smaller than the floor.
inline constexpr int kKeyCaptionLargest = 7;
inline constexpr int kKeyCaptionFloor = 6;

// A caption as it is shown on a key: its text, its size in points and whether the text was shortened.
struct KeyCaption
{
    std::string text;
    int size = kKeyCaptionLargest;
    bool shortened = false;

    bool operator==(const KeyCaption&) const = default;
};

// Fits a caption into a key's text area, word-wrapped: the largest size from largest down to smallest at which it
// fits; when it fits at none, its words are shortened at the smallest size ("Volume" to "Vol.", a Chinese word to its
// first characters) until it does, and at last the text is cut to what fits.
KeyCaption FitKeyCaption(const QString& face, const skin::Rect& area, const std::string& caption,
                         int largest = kKeyCaptionLargest, int smallest = kKeyCaptionFloor);

} // namespace pages
