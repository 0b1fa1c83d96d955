/*
 * Edits a copy of the profile exchange block in a skinned modal dialog. One radio per profile
 * shows its name, and a name edit and a path edit show the chosen profile. Typed text reaches the
 * copy on Enter, or when the user moves on, and is then shown as the copy stored it; Escape puts
 * the stored text back. Apply, import and export go to the host through Actions, and Ok writes the
 * copy back to the caller's block.
 */
#include "dialogs/profile_manager.h"

#include "core/text.h"
#include "dialogs/profile_manager_elements.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace dialogs {

namespace {

// QString and the block's text are both UTF-16, so names and paths pass through with no byte
// encoding.
QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text)
{
    return text.toStdU16String();
}

} // namespace

// The dialog filters the edits' events, so it sees Enter and Escape before the line edits do.
ProfileManager::ProfileManager(EditServices services, Actions actions, QWidget* parent)
    : TFormEdit(std::move(services), parent), actions_(std::move(actions)), nameEdit_(MakeEdit(32767)),
      pathEdit_(MakeEdit(32767))
{
    nameEdit_->installEventFilter(this);
    pathEdit_->installEventFilter(this);
}

int ProfileManager::Execute(device::ProfileExchange& block, const QRect& area)
{
    copy_ = block;
    // A chosen index outside 0 to kProfileCount - 1 falls back to profile 0, so Select below
    // always finds a radio to check.
    if (copy_.Chosen() < 0 || copy_.Chosen() >= device::kProfileCount) {
        copy_.SetChosen(0);
    }
    if (!LoadSkin(kProfileManagerSkin, area, [this](skin::TSkinButton& element) { OnElement(element); })) {
        return kResultCancel;
    }
    skin::TSkin& skin = *Skin();
    SetCaptions(kProfileManagerCaptions);
    setWindowTitle(QString::fromStdString(Text(kProfileManagerCaptions[0].row)));
    for (std::size_t p = 0; p < kProfileRadios.size(); ++p) {
        // Radios get empty text here; ShowProfiles fills them with the profile names.
        skin.SetCaptionStyle(kProfileRadios[p], std::string(), -1, pages::kCaptionSize, skin::font_style::kBold,
                             skin::LookColours(pages::kGrey, pages::kLightGrey, pages::kWhite, pages::kDisabledGrey),
                             false, false, false);
        // Labels show the row's text followed by a one-based number: profile index 2 shows the
        // text followed by 3.
        skin.SetCaptionStyle(kProfileLabels[p], Text(kProfileLabelRow) + std::to_string(p + 1), -1, pages::kCaptionSize,
                             skin::font_style::kBold,
                             skin::LookColours(pages::kWhite, pages::kWhite, pages::kWhite, pages::kWhite), true, false,
                             false);
    }
    skin.MakeGroupMember(std::span(kProfileRadios), 1);
    ShowProfiles();
    if (Services().placeOverElement) {
        // Only the name edit takes the focus.
        Services().placeOverElement(skin, kNameEditPlace, *nameEdit_, true);
        Services().placeOverElement(skin, kPathEditPlace, *pathEdit_, false);
    }
    Select(copy_.Chosen());
    const int result = exec() == kResultOk ? kResultOk : kResultCancel;
    // The caller's block changes only on Ok, though apply or import may already have reached the
    // host during the run.
    if (result == kResultOk) {
        block = copy_;
    }
    nameEdit_->hide();
    pathEdit_->hide();
    FreeSkin();
    return result;
}

void ProfileManager::ShowProfiles()
{
    for (std::size_t p = 0; p < kProfileRadios.size(); ++p) {
        Skin()->SetCaption(kProfileRadios[p], core::Utf16ToUtf8(copy_.Name(static_cast<int>(p))));
    }
}

void ProfileManager::Select(int profile)
{
    // Profiles out of range are ignored, and the chosen profile stays as it was.
    if (profile < 0 || profile >= device::kProfileCount) {
        return;
    }
    copy_.SetChosen(profile);
    Skin()->SetChecked(kProfileRadios[static_cast<std::size_t>(profile)], true);
    nameEdit_->setText(ToQString(copy_.Name(profile)));
    pathEdit_->setText(ToQString(copy_.Path(profile)));
}

void ProfileManager::StoreName()
{
    const int profile = copy_.Chosen();
    // The edit then shows the name as the block stored it, so any change SetName made is visible;
    // the radio captions are refreshed too.
    copy_.SetName(profile, FromQString(nameEdit_->text()));
    nameEdit_->setText(ToQString(copy_.Name(profile)));
    ShowProfiles();
}

void ProfileManager::StorePath()
{
    const int profile = copy_.Chosen();
    copy_.SetPath(profile, FromQString(pathEdit_->text()));
    pathEdit_->setText(ToQString(copy_.Path(profile)));
}

void ProfileManager::ChooseProgram()
{
    if (!actions_.chooseProgram) {
        return;
    }
    const std::filesystem::path current(pathEdit_->text().toStdString());
    if (const std::optional<std::filesystem::path> chosen = actions_.chooseProgram(current)) {
        pathEdit_->setText(QString::fromStdString(chosen->string()));
        // Stored at once, so the chosen path is in the copy without the user pressing Enter.
        StorePath();
    }
}

void ProfileManager::Import()
{
    if (!actions_.importProfile) {
        return;
    }
    const int profile = copy_.Chosen();
    // The host gets the chosen profile and the current copy. A returned block replaces the whole
    // copy, but the chosen index is kept.
    if (std::optional<device::ProfileExchange> reloaded = actions_.importProfile(profile, copy_)) {
        copy_ = *reloaded;
        copy_.SetChosen(profile);
        ShowProfiles();
        // Select fills both edits again from the reloaded block.
        Select(profile);
    }
}

void ProfileManager::OnElement(skin::TSkinButton& element)
{
    const std::string& name = element.Name();
    // What is typed into the edits counts as Enter had stored it once the user goes on: another profile, the
    // program chooser, "Profile Apply" or "Ok" (Escape in an edit still gives its stored text back).
    const bool goesOn = name == "browser" || name == "Profile Apply" || name == "Ok" ||
                        std::find(kProfileRadios.begin(), kProfileRadios.end(), name) != kProfileRadios.end();
    // This runs before the radio loop, so typed text goes to the profile chosen before the click,
    // not to the newly chosen one.
    if (goesOn) {
        StoreName();
        StorePath();
    }
    for (std::size_t p = 0; p < kProfileRadios.size(); ++p) {
        if (name == kProfileRadios[p]) {
            Select(static_cast<int>(p));
            return;
        }
    }
    if (name == "browser") {
        ChooseProgram();
    } else if (name == "Profile Apply") {
        if (actions_.apply) {
            actions_.apply(copy_);
        }
    } else if (name == "Import") {
        Import();
    } else if (name == "Export") {
        if (actions_.exportProfile) {
            actions_.exportProfile(copy_.Chosen());
        }
    } else if (name == "Ok") {
        done(kResultOk);
    } else if (name == "Cancel" || name == "Exit") {
        done(kResultCancel);
    }
}

bool ProfileManager::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Only key presses on the two edits are handled here; every other event goes to the base
    // filter.
    if (event->type() != QEvent::KeyPress || (edit != nameEdit_ && edit != pathEdit_)) {
        return TFormEdit::eventFilter(watched, event);
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool isName = edit == nameEdit_;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Returning true keeps Enter from both the edit and the dialog, so storing the text does
        // not close the dialog.
        isName ? StoreName() : StorePath();
        return true;
    }
    if (key == Qt::Key_Escape) {
        const int profile = copy_.Chosen();
        // Escape puts the stored value back in the edit instead of cancelling the dialog.
        edit->setText(ToQString(isName ? copy_.Name(profile) : copy_.Path(profile)));
        return true;
    }
    // Every other key goes on to the edit as usual.
    return TFormEdit::eventFilter(watched, event);
}

} // namespace dialogs
