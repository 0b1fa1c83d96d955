#include "app/main_window.h"
#include "core/bytes.h"
#include "core/text.h"
#include "device/key_action.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <chrono>

namespace app {

namespace {

using namespace caption_colour;
constexpr core::Colour kTransparent = 0xFFFFFF;

constexpr int kLeft = -1;
constexpr int kCentre = 0;
constexpr int kRight = 1;
constexpr int kPageTabGroup = 1;
constexpr int kProfileNameChars = 21;
constexpr int kTextProfile = 86;
// Longest wait for the button that closed a file dialog to come up.
constexpr auto kReleaseWaitLimit = std::chrono::seconds(5);

struct CaptionStyle
{
    std::vector<std::string_view> names;
    int alignment;
    int size;
    bool bold;
    skin::LookColours colours;
    bool disabled;
};

skin::LookColours Looks(core::Colour normal, core::Colour over, core::Colour down, core::Colour disabled)
{
    return {normal, over, down, disabled};
}

skin::LookColours Plain(core::Colour colour)
{
    return {colour, colour, colour, colour};
}

// How the main skin's elements write their captions.
const std::vector<CaptionStyle>& CaptionStyles()
{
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

std::string TabName(int index)
{
    return core::FormatText("Page%d", index + 1);
}

// A menu caption shows every "&" as it is.
QString MenuCaption(const std::string& text)
{
    return QString::fromStdString(text).replace("&", "&&");
}

} // namespace

// ---- Building ---------------------------------------------------------------------------------------------

bool TForm1::BuildMainWindow()
{
    mainSkin_.reset();
    models_.ForEach([](int, device::TClassDevice& model) { model.FreePageSkins(); });
    mainSkin_ = skin::TSkin::CreateSkin(
        skinsFolder_, "skin_main.ini", this, image1_,
        [this](skin::TSkin& skin, skin::TSkinButton* element) { ElementHandler(skin, element); }, 0, 0);
    if (!mainSkin_) {
        return false;
    }
    QRect work = QApplication::primaryScreen() != nullptr ? QApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    mainSkin_->PlaceWindow({work.left(), work.top(), work.right() + 1, work.bottom() + 1}, true, kTransparent);

    if (const skin::TSkinButton* area = mainSkin_->FindButton("Page Pos")) {
        pageLeft_ = area->Rectangle().left;
        pageTop_ = area->Rectangle().top;
        mainSkin_->SetVisible("Page Pos", false);
    }
    bool pagesBuilt = true;
    models_.ForEach([&](int, device::TClassDevice& model) {
        if (!pagesBuilt) {
            return;
        }
        QApplication::processEvents();
        pagesBuilt = model.BuildPages(skinsFolder_, pageLeft_, pageTop_);
    });
    if (!pagesBuilt) {
        return false;
    }
    StyleElements();
    FillProfileMenu();
    mainSkin_->DefinePictureElement("Device Image", "");
    models_.SetCurrentIndex(0);
    return true;
}

void TForm1::StyleElements()
{
    skin::TSkin& skin = *mainSkin_;
    for (const CaptionStyle& style : CaptionStyles()) {
        for (std::string_view name : style.names) {
            const skin::TSkinButton* element = skin.FindButton(name);
            const std::string caption = element != nullptr ? element->Caption() : std::string();
            skin.SetCaptionStyle(name, caption, style.alignment, style.size, style.bold ? skin::font_style::kBold : 0,
                                 style.colours, style.disabled, false, false);
        }
    }
    skin.SetEnabled("Update Button", false);
    skin.MakeGroupMember({"Page1", "Page2", "Page3", "Page4"}, kPageTabGroup);
    for (int i = 0; i < 4; ++i) {
        pageTabs_[static_cast<std::size_t>(i)] = skin.FindButton(TabName(i));
        skin.SetDrawWhenHidden(TabName(i), true);
        skin.SetVisible(TabName(i), false);
    }
}

void TForm1::FillProfileMenu()
{
    profileMenu_->clear();
    for (int p = 0; p < device::kProfileCount; ++p) {
        QAction* item = profileMenu_->addAction(MenuCaption(ProfileCaption(p)));
        item->setData(p);
    }
}

std::string TForm1::ProfileCaption(int profile) const
{
    return GetText(kTextProfile) + std::to_string(profile + 1);
}

// ---- Element handler --------------------------------------------------------------------------------------

void TForm1::ElementHandler(skin::TSkin& skin, skin::TSkinButton* element)
{
    if (element == nullptr) {
        return;
    }
    const std::string name = element->Name();
    device::TClassDevice* current = models_.Current();
    if (name == "Min") {
        showMinimized();
    } else if (name == "Exit" || name == "Cancel") {
        close();
    } else if (name == "Ok" || name == "Apply") {
        models_.ForEach([](int, device::TClassDevice& model) { model.Apply(true); });
        SendTimeSyncTo(-1);
        if (name == "Ok") {
            close();
        }
    } else if (name == "Help" || name == "Web") {
        if (!webAddress_.empty()) {
            if (options_.openAddress) {
                options_.openAddress(webAddress_);
            } else {
                QDesktopServices::openUrl(QUrl(QString::fromStdString(webAddress_)));
            }
        }
    } else if (name == "Page Pos") {
    } else if (name == "Language") {
        ShowElementPopup(*languageMenu_, skin, name, false, [this](QAction&, int value) { ChooseLanguage(value); });
    } else if (name == "Prev Device Page") {
        SelectPreviousModel();
    } else if (name == "Next Device Page") {
        SelectNextModel();
    } else if (name == "Profile Select") {
        ShowElementPopup(*profileMenu_, skin, name, false,
                         [this](QAction&, int value) { SelectProfileOn(value, models_.CurrentIndex()); });
    } else if (name == "Profile Management") {
        ManageProfiles(0, geometry().translated(element->Rectangle().right, 0));
    } else if (name == "Update Tool" || name == "Update Button") {
        // The update window opens here once it exists; until then there is nothing to open.
    } else if (name == "Device Select Popup") {
        deviceMenu_->clear();
        models_.ForEach([&](int index, device::TClassDevice& model) {
            if (model.IsReady(true)) {
                WindowServices::AddMenuItem(*deviceMenu_, model.DisplayName(), index);
            }
        });
        ShowElementPopup(*deviceMenu_, skin, name, false, [this](QAction&, int value) {
            if (!SelectModel(value, false)) {
                SelectNextModel();
            }
        });
    } else if (name == "RESET DEFAULT") {
        if (current != nullptr &&
            ShowMessageBox("skin_message.ini", GetText(138), GetText(90), GetText(139)) == device::MessageResult::Ok) {
            current->ResetProfileToFactory();
            RefreshProfileSelector();
        }
    } else if (name == "Reset") {
        models_.ForEach([](int, device::TClassDevice& model) { model.Restore(false); });
        SelectModel(models_.CurrentIndex(), true);
    } else if (name == "Import") {
        if (current != nullptr) {
            ImportProfile(current->CurrentProfile());
        }
    } else if (name == "Export") {
        if (current != nullptr) {
            ExportProfile(current->CurrentProfile());
        }
    } else if (name == "Light Sync") {
        if (current != nullptr && current->SupportsLightSync()) {
            EditLightSync();
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            if (name == TabName(i) && pageTabs_[static_cast<std::size_t>(i)] == element && element->Visible()) {
                ShowPage(i);
            }
        }
    }
}

// ---- Pages ------------------------------------------------------------------------------------------------

void TForm1::RebuildPageTabs()
{
    if (!mainSkin_) {
        return;
    }
    skin::TSkin& skin = *mainSkin_;
    for (int i = 0; i < 4; ++i) {
        if (pageTabs_[static_cast<std::size_t>(i)] != nullptr) {
            skin.SetDrawWhenHidden(TabName(i), true);
            skin.SetVisible(TabName(i), false);
            skin.SetDrawWhenHidden(TabName(i), false);
        }
    }
    device::TClassDevice* current = models_.Current();
    const auto pages = current != nullptr ? current->PageTable() : std::span<const device::PageEntry>();
    const int count =
        std::min(4, static_cast<int>(pages.size()) + (current != nullptr && current->SupportsLightSync() ? 1 : 0));
    // A tab the model does not use stays hidden and out of reach of the handler and the captions.
    for (int i = 0; i < 4; ++i) {
        if (pageTabs_[static_cast<std::size_t>(i)] == nullptr) {
            continue;
        }
        skin.SetVisible(TabName(i), i < count);
        const int row = i < static_cast<int>(pages.size()) ? pages[static_cast<std::size_t>(i)].buttonRow : -1;
        skin.SetCaption(TabName(i), GetText(row));
    }
    skin.RedrawButtons("", false);
}

void TForm1::ShowPage(int index)
{
    WindowServices::HideFloatingControls(*this);
    device::TClassDevice* current = models_.Current();
    if (current == nullptr) {
        return;
    }
    if (index == -1) {
        index = current->RequestedPage() >= 0 ? current->RequestedPage() : current->CurrentPage();
    }
    if (!mainSkin_ || index < 0 || index > 3) {
        return;
    }
    current->SelectPage(index);
    const skin::TSkinButton* tab = pageTabs_[static_cast<std::size_t>(index)];
    if (tab != nullptr && !tab->Checked()) {
        mainSkin_->SetChecked(TabName(index), true);
    }
    const auto pages = current->PageTable();
    mainSkin_->SetCaption(
        "Page Caption",
        GetText(index < static_cast<int>(pages.size()) ? pages[static_cast<std::size_t>(index)].captionRow : -1));
}

// ---- Profiles ---------------------------------------------------------------------------------------------

void TForm1::RefreshProfileSelector()
{
    device::TClassDevice* current = models_.Current();
    const int currentProfile = current != nullptr ? current->CurrentProfile() : 0;
    for (int p = 0; p < device::kProfileCount; ++p) {
        WindowServices::SetMenuItem(*profileMenu_, p, MenuCaption(ProfileCaption(p)).toStdString(),
                                    p == currentProfile);
    }
    if (mainSkin_) {
        mainSkin_->SetCaption("Profile Select", ProfileCaption(currentProfile));
    }
}

void TForm1::SelectProfileOn(int profile, int model)
{
    device::TClassDevice* target = models_.At(model);
    if (target == nullptr) {
        target = models_.Current();
    }
    if (target == nullptr) {
        return;
    }
    target->SelectProfile(profile == -1 ? target->CurrentProfile() : profile);
    RefreshProfileSelector();
}

int TForm1::ManageProfiles(int mode, const QRect&)
{
    device::TClassDevice* current = models_.Current();
    if (current == nullptr) {
        return -1;
    }
    auto& block = exchange_.bytes;
    const auto nameAt = [&](int p) {
        return core::MutableBytes(block).subspan(ProfileExchange::kNamesOffset +
                                                     static_cast<std::size_t>(p) * ProfileExchange::kNameBytes,
                                                 ProfileExchange::kNameBytes);
    };
    const auto pathAt = [&](int p) {
        return core::MutableBytes(block).subspan(ProfileExchange::kPathsOffset +
                                                     static_cast<std::size_t>(p) * ProfileExchange::kPathBytes,
                                                 ProfileExchange::kPathBytes);
    };
    if (mode <= 0) {
        block.fill(0);
        core::WriteU32(block, ProfileExchange::kChosenOffset, static_cast<std::uint32_t>(current->CurrentProfile()));
        for (int p = 0; p < device::kProfileCount; ++p) {
            core::MutableBytes path;
            const std::span<std::uint8_t> record = current->ProfileRecord(p, &path);
            std::copy_n(record.begin(), std::min(record.size(), ProfileExchange::kNameBytes), nameAt(p).begin());
            std::copy_n(path.begin(), std::min(path.size(), ProfileExchange::kPathBytes), pathAt(p).begin());
        }
    }
    if (mode == 0) {
        // The profile manager dialog comes with the editing dialogs; until then nothing is chosen.
        return -1;
    }
    for (int p = 0; p < device::kProfileCount; ++p) {
        core::MutableBytes path;
        const std::span<std::uint8_t> record = current->ProfileRecord(p, &path);
        std::copy_n(nameAt(p).begin(), std::min(record.size(), ProfileExchange::kNameBytes), record.begin());
        std::copy_n(pathAt(p).begin(), std::min(path.size(), ProfileExchange::kPathBytes), path.begin());
    }
    const int chosen = static_cast<int>(core::ReadU32(block, ProfileExchange::kChosenOffset));
    RefreshProfileSelector();
    SelectProfileOn(chosen, models_.CurrentIndex());
    return chosen;
}

std::optional<std::filesystem::path> TForm1::ChooseFile(bool save, const std::string& defaultExtension,
                                                        const std::string& title, const std::string& fileName)
{
    std::optional<std::filesystem::path> chosen;
    if (options_.chooseFile) {
        chosen = options_.chooseFile(save, defaultExtension,
                                     core::FormatText("%s|*%s", title.c_str(), defaultExtension.c_str()), fileName,
                                     configFolder_);
    } else {
        const QString filter =
            QString("%1 (*%2)").arg(QString::fromStdString(title), QString::fromStdString(defaultExtension));
        const QString start = QString::fromStdString((configFolder_ / fileName).string());
        QFileDialog dialog(this, QString(), start, filter);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QString::fromStdString(defaultExtension).remove(0, 1));
        ChangeDialogCount(1);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = std::filesystem::path(dialog.selectedFiles().front().toStdString());
        }
        ChangeDialogCount(-1);
    }
    WaitForButtonRelease();
    return chosen;
}

void TForm1::WaitForButtonRelease()
{
    // The release of the double click that closed the dialog must not reach the skin below.
    const auto start = std::chrono::steady_clock::now();
    while (isVisible() && (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0 &&
           std::chrono::steady_clock::now() - start < kReleaseWaitLimit) {
        PumpEvents(std::chrono::milliseconds(10));
    }
}

void TForm1::ExportProfile(int profile)
{
    device::TClassDevice* current = models_.Current();
    if (current == nullptr) {
        return;
    }
    const std::span<std::uint8_t> record = current->ProfileRecord(profile, nullptr);
    const std::string name = core::Utf16ToUtf8(core::ReadUtf16Field(
        record, 0, record.size() >= 2 * kProfileNameChars ? kProfileNameChars : record.size() / 2));
    const auto path = ChooseFile(true, current->ProfileFileExtension(), current->ProfileFileTitle(), name);
    if (!path) {
        return;
    }
    bool foreign = true;
    models_.ForEach([&](int, device::TClassDevice& model) { foreign = foreign && model.IsForeignFile(*path); });
    if (foreign) {
        current->TransferProfileFile(false, profile, *path);
    }
}

void TForm1::ImportProfile(int profile)
{
    device::TClassDevice* current = models_.Current();
    if (current == nullptr) {
        return;
    }
    const auto path = ChooseFile(false, current->ProfileFileExtension(), current->ProfileFileTitle(), {});
    if (!path) {
        return;
    }
    bool foreign = true;
    models_.ForEach([&](int, device::TClassDevice& model) { foreign = foreign && model.IsForeignFile(*path); });
    if (!foreign || !current->TransferProfileFile(true, profile, *path)) {
        return;
    }
    constexpr std::uint8_t kMacroKind = 8;
    for (int key = 0;; ++key) {
        const std::span<std::uint8_t> record = current->KeyRecord(key, profile);
        if (record.size() < device::ButtonRecord::kSize) {
            break;
        }
        if ((record[device::ButtonRecord::kActionOffset] & 0x7F) != kMacroKind) {
            continue;
        }
        if (auto button = device::ButtonRecord::FromBytes(record.first(device::ButtonRecord::kSize))) {
            macroStore_.AdoptNamedMacro(*button);
            std::copy(button->Bytes().begin(), button->Bytes().end(), record.begin());
        }
    }
    SelectProfileOn(-1, -1);
}

// ---- Update elements --------------------------------------------------------------------------------------

void TForm1::SetUpdateCount(int count)
{
    updateCount_ = count;
    if (mainSkin_) {
        const bool any = count > 0;
        const std::string stem = any ? "Main_UpdateToolButton-1_" : "Main_UpdateToolButton_";
        [[maybe_unused]] const bool replaced = mainSkin_->ReplaceButtonPictures(
            "Update Tool", skinsFolder_, stem + "normal.bmp", stem + "over.bmp", stem + "down.bmp", "", false);
        mainSkin_->SetCaption("Update Tool", any ? std::to_string(count) : std::string());
        if (any) {
            mainSkin_->SetEnabled("Update Tool", true);
        }
    }
    RefreshUpdateElements();
}

void TForm1::RefreshUpdateElements()
{
    if (!mainSkin_) {
        return;
    }
    const device::TClassDevice* current = models_.Current();
    const bool open = current != nullptr && current->IsOpen();
    mainSkin_->SetHint("Update Tool", GetText(253), true, false);
    mainSkin_->SetCaption("Update Button", GetText(209));
    mainSkin_->SetEnabled("Update Tool", updateCount_ > 0 || open);
    // No model offers an update before the update window has checked for one.
    mainSkin_->SetEnabled("Update Button", false);
}

// ---- Popup menus -------------------------------------------------------------------------------------------

void TForm1::ChooseMenuItem(QMenu& menu, int value)
{
    for (QAction* item : menu.actions()) {
        if (!item->isSeparator() && item->data().toInt() == value) {
            item->trigger();
            return;
        }
    }
}

} // namespace app
