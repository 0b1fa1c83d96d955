/*
 * Builds and wires the main skinned window. BuildMainWindow loads the main skin and stretches it
 * over the primary screen's work area. It then builds the models' pages at the spot marked by the
 * "Page Pos" element, styles the captions, and binds the header, profile and tab helpers to the
 * new skin. Element clicks reach the skin's callback, which passes them to elements_, the
 * name-to-handler table that AddElementHandlers fills. ManageProfiles and ChooseMenuItem serve
 * those handlers: the first runs the profile manager over exchange_, and the second fires a menu
 * item by its data value.
 */
#include "app/caption_colours.h"
#include "app/main_window.h"
#include "core/text_rows.h"
#include "skin/message_box.h"

#include <QApplication>
#include <QScreen>

namespace app {

namespace {

using namespace caption_colour;
constexpr core::Colour kTransparent = 0xFFFFFF;

// Alignment values stored in CaptionStyle::alignment and passed to SetCaptionStyle unchanged.
constexpr int kLeft = -1;
constexpr int kCentre = 0;
constexpr int kRight = 1;

// One row of the caption table: every element named in names gets the same alignment, size,
// weight, four look colours and disabled flag.
struct CaptionStyle
{
    std::vector<std::string_view> names;
    int alignment;
    int size;
    bool bold;
    skin::LookColours colours;
    bool disabled;
};

// Builds LookColours from one colour per look, kept in the order normal, over, down, disabled.
skin::LookColours Looks(core::Colour normal, core::Colour over, core::Colour down, core::Colour disabled)
{
    return {normal, over, down, disabled};
}

// One colour for all four looks, so the caption looks the same in every state.
skin::LookColours Plain(core::Colour colour)
{
    return {colour, colour, colour, colour};
}

// How the main skin's elements write their captions.
const std::vector<CaptionStyle>& CaptionStyles()
{
    // Built once on the first call. Names missing from the loaded skin are still styled, with an
    // empty caption (see StyleElements).
    static const std::vector<CaptionStyle> styles = {
        {{"Language"}, kCentre, 10, true, Looks(kGrey, kSilver, kBlue, kGrey), false},
        {{"Page1", "Page2", "Page3", "Page4"}, kCentre, 14, true, Looks(kGrey, kSilver, kWhite, kDarkGrey), false},
        {{"Profile Select"}, kCentre, 14, true, Looks(kGrey, kSilver, kWhite, kDarkGrey), false},
        {{"Profile Management"}, kCentre, 14, true, Looks(kGrey, kSilver, kBlue, kDarkGrey), false},
        {{"Device Caption1"}, kCentre, 10, true, Plain(kGrey), true},
        {{"Device Caption"}, kRight, 10, true, Plain(kGrey), true},
        {{"Page Caption"}, kLeft, 10, true, Plain(kGrey), true},
        {{"Device Select Popup"}, kCentre, 14, true, Looks(kWhite, kSilver, kWhite, kWhite), false},
        {{"SW/FW Version"}, kLeft, 10, true, Plain(kWhite), true},
        {{"SW Version", "HW Version"}, kCentre, 10, true, Plain(kWhite), true},
        {{"Not Support Caption"}, kCentre, 14, true, Plain(kYellow), true},
        {{"Ok", "Apply", "Cancel", "Reset", "Import", "Export", "RESET DEFAULT"},
         kCentre,
         12,
         true,
         Looks(kGrey, kSilver, kWhite, kDarkGrey),
         false},
        {{"Update Tool"}, kCentre, 7, false, Plain(kWhite), false},
        {{"Update Button"}, kCentre, 12, true, Looks(kYellow, kSilver, kWhite, kDarkGrey), false},
        {{"Light Sync"}, kCentre, 14, true, Looks(kGrey, kSilver, kWhite, kDarkGrey), false},
        {{"Web"}, kCentre, 10, true, Looks(kGrey, kSilver, kBlue, kGrey), false},
    };
    return styles;
}

} // namespace

// ---- Building ---------------------------------------------------------------------------------------------

bool TForm1::BuildMainWindow()
{
    // The helpers are unbound and the page skins freed before the old main skin is released, so
    // none of them keeps pointing at it while the new one loads.
    header_.Bind(nullptr);
    profiles_.Bind(nullptr);
    tabs_.Bind(nullptr);
    mainSkin_.reset();
    models_.ForEach([](int, device::TClassDevice& model) { model.FreePageSkins(); });
    // Clicks on the new skin's elements go to elements_.Handle. A null result means the skin file
    // could not be loaded, and building stops.
    mainSkin_ = skin::TSkin::CreateSkin(
        skinsFolder_, "skin_main.ini", this, image1_,
        [this](skin::TSkin& skin, skin::TSkinButton* element) { elements_.Handle(skin, element); }, 0, 0);
    if (!mainSkin_) {
        return false;
    }
    // Without a primary screen, a 1024 by 768 area is assumed.
    QRect work = QApplication::primaryScreen() != nullptr ? QApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    // QRect's right() and bottom() are inclusive, so 1 is added to get exclusive edges. For
    // example, the fallback area has right() 1023, and 1024 is passed.
    mainSkin_->PlaceWindow({work.left(), work.top(), work.right() + 1, work.bottom() + 1}, true, kTransparent);

    int pageLeft = 0;
    int pageTop = 0;
    // Optional marker element: its top-left corner is where the device pages go, and it is hidden
    // so it is never drawn. Without it, the pages start at 0,0.
    if (const skin::TSkinButton* area = mainSkin_->FindButton("Page Pos")) {
        pageLeft = area->Rectangle().left;
        pageTop = area->Rectangle().top;
        mainSkin_->SetVisible("Page Pos", false);
    }
    // ForEach cannot break, so after the first failed model this flag makes the remaining calls
    // return at once. One failure fails the whole build.
    bool pagesBuilt = true;
    models_.ForEach([&](int, device::TClassDevice& model) {
        if (!pagesBuilt) {
            return;
        }
        // Lets the application keep handling events while the pages are built one model at a time.
        QApplication::processEvents();
        pagesBuilt = model.BuildPages(skinsFolder_, pageLeft, pageTop);
    });
    if (!pagesBuilt) {
        return false;
    }
    // Styling, binding and selecting model 0 happen only after every model's pages were built.
    StyleElements();
    header_.Bind(mainSkin_.get());
    profiles_.Bind(mainSkin_.get());
    tabs_.Bind(mainSkin_.get());
    mainSkin_->DefinePictureElement("Device Image", "");
    models_.SetCurrentIndex(0);
    return true;
}

// Applies the caption table to the main skin. Precondition: mainSkin_ is non-null.
void TForm1::StyleElements()
{
    skin::TSkin& skin = *mainSkin_;
    for (const CaptionStyle& style : CaptionStyles()) {
        for (std::string_view name : style.names) {
            const skin::TSkinButton* element = skin.FindButton(name);
            // The element's current caption is kept, so only its style changes. An element missing
            // from the skin gets an empty caption.
            const std::string caption = element != nullptr ? element->Caption() : std::string();
            skin.SetCaptionStyle(name, caption, style.alignment, style.size, style.bold ? skin::font_style::kBold : 0,
                                 style.colours, style.disabled, false, false);
        }
    }
    // The update button starts disabled, although its table row has disabled set to false.
    skin.SetEnabled("Update Button", false);
}

// ---- Element handlers ---------------------------------------------------------------------------------------

void TForm1::AddElementHandlers()
{
    using Skin = skin::TSkin;
    using Element = skin::TSkinButton;
    // Each Add ties one or more element names to a handler. Elements that share a handler are told
    // apart by element.Name().
    ElementTable& table = elements_;
    table.Add("Min", [this](Skin&, Element&) { showMinimized(); });
    table.Add({"Exit", "Cancel"}, [this](Skin&, Element&) { close(); });
    // Applies every model and sends a time sync to all of them (-1). Only "Ok" closes the window
    // afterwards.
    table.Add({"Ok", "Apply"}, [this](Skin&, Element& element) {
        models_.ForEach([](int, device::TClassDevice& model) { model.Apply(true); });
        SendTimeSyncTo(-1);
        if (element.Name() == "Ok") {
            close();
        }
    });
    table.Add({"Help", "Web"}, [this](Skin&, Element&) {
        // Nothing happens while no web address is set.
        if (!webAddress_.empty()) {
            desktop_->OpenAddress(webAddress_);
        }
    });
    table.Add("Language", [this](Skin& skin, Element& element) {
        ShowElementPopup(*languageMenu_, skin, element.Name(), false,
                         [this](QAction&, int value) { ChooseLanguage(value); });
    });
    table.Add("Prev Device Page", [this](Skin&, Element&) { SelectPreviousModel(); });
    table.Add("Next Device Page", [this](Skin&, Element&) { SelectNextModel(); });
    // The menu is rebuilt on each click. Only models that are ready are listed, each carrying its
    // registry index as the item's value. If selecting the chosen model fails, the next model is
    // selected instead.
    table.Add("Device Select Popup", [this](Skin& skin, Element& element) {
        deviceMenu_->clear();
        models_.ForEach([&](int index, device::TClassDevice& model) {
            if (model.IsReady(true)) {
                WindowServices::AddMenuItem(*deviceMenu_, model.DisplayName(), index);
            }
        });
        ShowElementPopup(*deviceMenu_, skin, element.Name(), false, [this](QAction&, int value) {
            if (!SelectModel(value, false)) {
                SelectNextModel();
            }
        });
    });
    // The chosen profile is selected on the current model.
    table.Add("Profile Select", [this](Skin& skin, Element& element) {
        ShowElementPopup(profiles_.Menu(), skin, element.Name(), false,
                         [this](QAction&, int value) { profiles_.SelectOn(value, models_.CurrentIndex()); });
    });
    table.Add("Profile Management", [this](Skin&, Element& element) {
        // Mode 0 opens the manager dialog, anchored at the window's rectangle moved right by the
        // element's right edge. For example, a window at left 100 and an edge at 40 gives left
        // 140.
        ManageProfiles(0, geometry().translated(element.Rectangle().right, 0));
    });
    table.Add({"Update Tool", "Update Button"}, [this](Skin&, Element& element) {
        // Only keyboards with an update open the window; "Update Button" updates the current one at once.
        if (header_.UpdateCount() > 0) {
            device::DialogRequest request =
                device::DialogRequest::For(device::DialogKind::UpdateWindow, models_.CurrentIndex());
            request.value = element.Name() == "Update Button" ? 1 : 0;
            dialogs_.Open(request);
        }
    });
    // The current model is reset and the profile list refreshed only if the user confirms the
    // message box with OK. With no current model, nothing is asked.
    table.Add("RESET DEFAULT", [this](Skin&, Element&) {
        device::TClassDevice* current = models_.Current();
        if (current != nullptr && dialogs_.MessageBox("skin_message.ini", GetText(core::kTextResetProfileQuestion),
                                                      GetText(core::kTextResetDefault),
                                                      GetText(core::kTextResetProfileAdvice)) == skin::kModalOk) {
            current->ResetProfileToFactory();
            profiles_.Refresh();
        }
    });
    table.Add("Reset", [this](Skin&, Element&) {
        models_.ForEach([](int, device::TClassDevice& model) { model.Restore(false); });
        SelectModel(models_.CurrentIndex(), true);
    });
    // Import and Export both act on the current model's current profile and do nothing when there
    // is no current model.
    table.Add("Import", [this](Skin&, Element&) {
        if (const device::TClassDevice* current = models_.Current()) {
            profileFiles_.Import(current->CurrentProfile());
        }
    });
    table.Add("Export", [this](Skin&, Element&) {
        if (const device::TClassDevice* current = models_.Current()) {
            profileFiles_.Export(current->CurrentProfile());
        }
    });
    table.Add("Light Sync", [this](Skin&, Element&) { EditLightSync(); });
    // The tab helper adds its own element names to the same table.
    tabs_.AddHandlers(table);
}

// ---- The profile manager ------------------------------------------------------------------------------------

int TForm1::ManageProfiles(int mode, const QRect& area)
{
    // The mode decides the steps. 0 fills exchange_, runs the dialog, and commits only if the
    // dialog returns 1. Below 0 fills and commits without a dialog. Above 0 commits what exchange_
    // already holds. The result is the committed profile, or -1 when there is no current model or
    // the dialog was not confirmed.
    device::TClassDevice* current = models_.Current();
    if (current == nullptr) {
        return -1;
    }
    if (mode <= 0) {
        exchange_.Fill(*current);
    }
    if (mode == 0) {
        device::DialogRequest request =
            device::DialogRequest::For(device::DialogKind::ProfileManager, models_.CurrentIndex());
        // Inclusive QRect edges are turned exclusive, as in BuildMainWindow.
        request.anchor = {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
        if (dialogs_.Open(request) != 1) {
            return -1;
        }
    }
    const int chosen = exchange_.Commit(*current);
    // A program linked here switches the keyboard from now on, not only after the profiles were saved.
    current->TakeProgramPaths();
    // Refresh comes before SelectOn, so the selection is made on the updated list.
    profiles_.Refresh();
    profiles_.SelectOn(chosen, models_.CurrentIndex());
    return chosen;
}

// ---- Popup menus -------------------------------------------------------------------------------------------

void TForm1::ChooseMenuItem(QMenu& menu, int value)
{
    // Separators are skipped. Only the first item whose data equals value is triggered; no match
    // does nothing.
    for (QAction* item : menu.actions()) {
        if (!item->isSeparator() && item->data().toInt() == value) {
            item->trigger();
            return;
        }
    }
}

} // namespace app
