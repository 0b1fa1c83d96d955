#pragma once

#include <QRect>
#include <QSize>

#include <optional>
#include <string>
#include <vector>

namespace skingen {

// How an element looks in the state pictures.
enum class ElementLook
{
    Caption, // text only: the program draws it, the pictures show the panel
    Button,  // a rounded button that lights up, turns blue when pressed and greys out when disabled
    Close,   // the window's close cross
};

struct ElementDef
{
    std::string name;
    QRect rect;
    ElementLook look = ElementLook::Caption;
    std::string flags;
    // A text area of its own, in picture coordinates.
    std::optional<QRect> textArea;
};

// One skin: its description file, its size and its elements in order. Every skin gets the five state
// pictures and a window-shape mask.
struct SkinDef
{
    std::string file;
    QSize size;
    std::vector<ElementDef> elements;
};

// Every skin this windows use.
std::vector<SkinDef> AllSkins();

} // namespace skingen
