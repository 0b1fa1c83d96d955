/*
 * Decides which keyboards need a firmware update, publishes their count and list rows, and runs
 * updates. CheckAvailability sets each model's UpdateAvailable flag, which Rows and UpdateChecked
 * read. RunUpdate loads, validates and confirms the firmware, then passes it to FlashWhenIdle,
 * which delays Flash until no keyboard is busy. Flash surrounds the run with running_ and the
 * interface lock, then records or clears the recovery mark, tells the host and checks again. While
 * running_ is set, RunUpdate refuses and CheckAvailability returns the last count.
 */
#include "update/update_controller.h"

#include "core/language.h"
#include "core/log.h"
#include "core/text.h"
#include "core/text_rows.h"
#include "device/key_tables.h"
#include "device/model/model_factories.h"
#include "device/model_table.h"

namespace update {
namespace {

constexpr const char* kQuestionSkin = "skin_message.ini";
constexpr const char* kNoticeSkin = "skin_message_hint.ini";

// A keyboard that answers with version 0 has told none.
bool ToldVersion(const device::TClassDevice& model)
{
    return model.FirmwareVersion() > 0;
}

std::string BuiltInVersionText(const device::TClassDevice& model)
{
    const std::int32_t version = model.FirmwareImage().version;
    // A negative built-in version means there is no built-in image, and it shows as "-".
    return version >= 0 ? device::VersionText(static_cast<std::uint16_t>(version)) : std::string("-");
}

} // namespace

const device::FirmwareModel* FirmwareModelOf(const device::TClassDevice& model)
{
    // The first table entry with the model's vendor and product ids gives the firmware facts;
    // without one, there is no firmware model.
    for (const device::ModelEntry& entry : device::kModelTable) {
        if (entry.vendorId == model.VendorId() && entry.productId == model.ProductId()) {
            return device::DescriptionOf(entry.kind).firmware;
        }
    }
    return nullptr;
}

UpdateController::UpdateController(device::DeviceServices& services, UpdateHost& host)
    : services_(services), host_(host)
{}

RecoveryMarks UpdateController::Recovery() const
{
    // A new RecoveryMarks object is built on every call. A relative config folder gives marks that
    // keep nothing.
    return RecoveryMarks(services_.ConfigFolder() / core::kConfigMainFile);
}

bool UpdateController::NeedsUpdate(const device::TClassDevice& model) const
{
    if (!model.IsOpen() || !model.SupportsFirmwareUpdate()) {
        return false;
    }
    // A keyboard whose application is missing or broken can only be mended by an update, from the built-in
    // image or a chosen file.
    const bool unanswered = model.FirmwareSupported() && model.DataLoaded() && !model.Described();
    // Either case needs an update whatever the versions are, even when there is no built-in image.
    if (unanswered || LeftInBootLoader(model) != 0) {
        return true;
    }
    const std::int32_t builtIn = model.FirmwareImage().version;
    if (builtIn < 0 || model.FirmwareImage().image.empty()) {
        return false;
    }
    // With a built-in version of 260, a keyboard telling 259 or telling none needs an update, and
    // one telling 260 does not.
    return !ToldVersion(model) || model.FirmwareVersion() < builtIn;
}

int UpdateController::CheckAvailability()
{
    // During a run, the flags are left as they are and the last count is returned.
    if (running_ || services_.IsFirmwareUpdateRunning()) {
        return count_;
    }
    int count = 0;
    for (int i = 0; i < services_.ModelCount(); ++i) {
        device::TClassDevice* model = services_.Model(i);
        if (model == nullptr) {
            continue;
        }
        const bool marked = NeedsUpdate(*model);
        // The flag is also cleared on models that no longer need an update.
        model->SetUpdateAvailable(marked);
        count += marked ? 1 : 0;
    }
    if (count != count_) {
        core::Log(core::LogCategory::Update, core::FormatText("%d keyboard(s) with an update", count));
    }
    count_ = count;
    // The host is told on every check, even when the count is unchanged.
    host_.SetUpdateCount(count);
    return count;
}

std::vector<UpdateRow> UpdateController::Rows() const
{
    std::vector<UpdateRow> rows;
    // Rows follow model order, at most kUpdateRows of them. A row is checked unless its model was
    // deselected.
    for (int i = 0; i < services_.ModelCount() && static_cast<int>(rows.size()) < kUpdateRows; ++i) {
        device::TClassDevice* model = services_.Model(i);
        if (model != nullptr && model->UpdateAvailable()) {
            rows.push_back({model, RowText(*model), !model->UpdateDeselected()});
        }
    }
    return rows;
}

std::string UpdateController::AvailableList() const
{
    std::string list;
    for (const UpdateRow& row : Rows()) {
        // Rows are joined by newlines, with none after the last row.
        list += (list.empty() ? "" : "\n") + row.text;
    }
    return list;
}

bool UpdateController::ToggleRow(int row)
{
    const std::vector<UpdateRow> rows = Rows();
    if (row < 0 || row >= static_cast<int>(rows.size())) {
        return false;
    }
    // A checked row becomes deselected, and an unchecked one becomes selected again.
    rows[static_cast<std::size_t>(row)].model->SetUpdateDeselected(rows[static_cast<std::size_t>(row)].checked);
    return true;
}

bool UpdateController::AnyRowChecked() const
{
    for (const UpdateRow& row : Rows()) {
        if (row.checked) {
            return true;
        }
    }
    return false;
}

int UpdateController::UpdateChecked(UpdateView& view, const std::function<void(const std::string&)>& showTarget)
{
    // Checked before the loop so that only keyboards still needing an update run, and again after
    // it, once the runs have changed the versions.
    CheckAvailability();
    int updated = 0;
    for (int i = 0; i < services_.ModelCount(); ++i) {
        device::TClassDevice* model = services_.Model(i);
        if (model == nullptr || !model->UpdateAvailable() || model->UpdateDeselected()) {
            continue;
        }
        if (showTarget) {
            showTarget(RowText(*model));
        }
        // Each keyboard runs from its built-in image without a question. Ran counts a run handed
        // over to FlashWhenIdle, which may start it later.
        if (RunUpdate(*model, FirmwareSource::BuiltIn, false, view) == RunOutcome::Ran) {
            ++updated;
        }
    }
    CheckAvailability();
    return updated;
}

std::optional<device::ValidatedFirmware> UpdateController::LoadFirmware(const device::TClassDevice& model,
                                                                        FirmwareSource source,
                                                                        const std::filesystem::path& path) const
{
    // A model missing from the table gets no firmware from either source.
    const device::FirmwareModel* facts = FirmwareModelOf(model);
    if (facts == nullptr) {
        return std::nullopt;
    }
    if (source == FirmwareSource::File) {
        return device::ValidateFirmwareFile(path, *facts);
    }
    const device::FirmwareImageChoice& builtIn = model.FirmwareImage();
    if (builtIn.image.empty()) {
        return std::nullopt;
    }
    std::optional<device::FirmwareImage> image = device::LoadFirmwareFromMemory(builtIn.image);
    if (!image) {
        return std::nullopt;
    }
    return device::ValidateFirmware(std::move(*image), builtIn.fileName, *facts);
}

RunOutcome UpdateController::RunUpdate(device::TClassDevice& model, FirmwareSource source, bool confirm,
                                       UpdateView& view)
{
    if (running_) {
        return RunOutcome::Refused;
    }
    // The name field is disabled while a file is chosen and checked, and every path out re-enables
    // it.
    view.SetFirmwareNameEnabled(false);
    std::filesystem::path path;
    if (source == FirmwareSource::File) {
        // The filter is the file title, "|", then the pattern followed by the default extension.
        const std::string filter = model.FirmwareFileTitle() + "|" + model.FirmwareFilePattern() + kDefaultExtension;
        const std::optional<std::filesystem::path> chosen = host_.ChooseFirmwareFile(filter, kDefaultExtension);
        if (!chosen) {
            view.SetFirmwareNameEnabled(true);
            return RunOutcome::NothingChosen;
        }
        path = *chosen;
    }
    const std::optional<device::ValidatedFirmware> firmware = LoadFirmware(model, source, path);
    // The chosen name is shown even when the firmware failed to load.
    view.ShowFirmwareName(source == FirmwareSource::BuiltIn ? BuiltInText(model) : core::PrintableText(path.string()));

    RunOutcome outcome = RunOutcome::Refused;
    if (firmware) {
        // A chosen file is always confirmed; the built-in image is confirmed only when confirm is
        // set.
        const bool asked = source == FirmwareSource::File || confirm;
        const std::string question =
            services_.Text(core::kTextConfirmFirmwareUpdate) +
            core::FormatText("\n\n(FW: %s)",
                             device::VersionText(static_cast<std::uint16_t>(firmware->version)).c_str());
        if (!asked ||
            services_.ShowMessageBox(kQuestionSkin, question, model.DisplayName(), "") == device::MessageResult::Ok) {
            FlashWhenIdle(model, *firmware, view);
            outcome = RunOutcome::Ran;
        }
    } else if (source == FirmwareSource::File) {
        static_cast<void>(services_.ShowMessageBox(kNoticeSkin, services_.Text(core::kTextFirmwareFileError),
                                                   model.DisplayName(), ""));
    }
    view.SetFirmwareNameEnabled(true);
    return outcome;
}

void UpdateController::FlashWhenIdle(device::TClassDevice& model, device::ValidatedFirmware firmware, UpdateView& view)
{
    // The update takes a keyboard's interface and stops the other keyboards' live sends: an operation of any
    // keyboard that is under way ends first.
    const bool started = device::WhenNoKeyboardBusy(
        services_, [this, &model, waiting = std::move(firmware), &view] { Flash(model, waiting, view); });
    if (!started) {
        core::Log(core::LogCategory::Update,
                  core::FormatText("the update of %s waits for the keyboards' operations under way",
                                   model.DisplayName().c_str()));
    }
}

void UpdateController::Flash(device::TClassDevice& model, const device::ValidatedFirmware& firmware, UpdateView& view)
{
    // The keyboard may be gone when the run ends: its key is taken while it is here.
    const std::string recoveryKey = RecoveryMarks::KeyOf(model);
    // running_ and the interface lock cover exactly the updater's run.
    running_ = true;
    services_.LockUserInterface();
    device::FirmwareUpdater updater(model, host_.Marks(), view);
    const device::FirmwareUpdateResult result = updater.Run(firmware);
    services_.UnlockUserInterface();
    running_ = false;
    core::Log(core::LogCategory::Update,
              core::FormatText("update of %s ended with state %d", model.DisplayName().c_str(), result.lastText));

    // Anything sent may have moved the keyboard into its boot loader; only a finished update takes it out.
    const bool begun = result.transactions > 0 || result.featureWrites > 0;
    // Success clears the mark. A failure after anything was sent marks the keyboard with the last
    // state text. A failure before anything was sent leaves any earlier mark as it was.
    if (result.succeeded) {
        Recovery().Set(recoveryKey, 0);
    } else if (begun) {
        Recovery().Set(recoveryKey, result.lastText);
    }
    host_.UpdateEnded(model);
    // "Update Tool" and "UPDATE" follow what is still to update, however the update was started.
    CheckAvailability();
}

int UpdateController::LeftInBootLoader(const device::TClassDevice& model) const
{
    // Without a keyboard the key is empty, so the answer is 0.
    return Recovery().Find(RecoveryMarks::KeyOf(model));
}

std::string UpdateController::RowText(const device::TClassDevice& model)
{
    // Gives, for example, the display name, a space, then "(title, V: 1.02)" with the built-in
    // version.
    return model.DisplayName() + " " +
           core::FormatText("(%s, V: %s)", model.FirmwareFileTitle().c_str(), BuiltInVersionText(model).c_str());
}

std::string UpdateController::BuiltInText(const device::TClassDevice& model)
{
    // Unlike RowText, no space separates the name from "(V: …)".
    return model.DisplayName() + core::FormatText("(V: %s)", BuiltInVersionText(model).c_str());
}

} // namespace update
