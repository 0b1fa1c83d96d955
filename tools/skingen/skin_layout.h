#pragma once

#include <QColor>
#include <QRect>
#include <QSize>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skingen {

// How an element looks in the state pictures.
enum class ElementLook
{
    Caption,     // text only: the program draws it, the pictures show the panel
    Button,      // a rounded button that lights up, turns blue when pressed and greys out when disabled
    Close,       // the window's close cross
    Check,       // a check box before its text
    Slider,      // a slider track
    Bar,         // a bar that fills from the left
    ColourCell,  // a small box the program fills with a colour
    Swatch,      // a box filled with its own colour (fill), framed white when checked
    DeviceCheck, // a check box followed by the picture of a kind of device (icon)
    DropDown,    // a button with a down arrow
    Field,       // a dark text field
    Key,         // a key cap of a keyboard picture: dark, so that the program can tint it
    Lamp,        // an indicator or side light: a dark cell, the same in every state
    Place,       // where the program puts a control of its own; the pictures show the panel
    Previous,    // a button with an arrow pointing left
    Next,        // a button with an arrow pointing right
    Minimise,    // a button with the minimise bar
    Refresh,     // a button with a circular arrow
};

// The background of a skin: a window with a rounded border and a header line, or a plain page that lies in
// a window's page area.
enum class PanelLook
{
    Window,
    Page,
};

struct ElementDef
{
    std::string name;
    QRect rect;
    ElementLook look = ElementLook::Caption;
    std::string flags;
    // A text area of its own, in picture coordinates.
    std::optional<QRect> textArea;
    // What the element's caption may read: rows of the language tables and fixed texts, in the caption
    // font the window gives it (points at 96 dots per inch). The generator makes the element wide enough
    // for the longest of them in every language.
    std::vector<int> rows{};
    std::vector<std::string> texts{};
    int points = 0;
    bool bold = false;
    // A swatch's colour.
    QRgb fill = 0;
    // A device check box's kind of device, in the order of the light-sync device bits.
    int icon = -1;
};

// One skin: its description file, its size and its elements in order. Every skin gets the five state
// pictures and a window-shape mask.
struct SkinDef
{
    std::string file;
    QSize size;
    std::vector<ElementDef> elements;
    PanelLook panel = PanelLook::Window;
};

ElementDef Element(std::string_view name, QRect rect, ElementLook look);
// A check box keeps its text to the right of the box.
ElementDef CheckBox(std::string_view name, QRect rect);

// Every skin the program's windows use.
std::vector<SkinDef> AllSkins();

} // namespace skingen
