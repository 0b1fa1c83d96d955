#pragma once

// The firmware update window's logic, without any widget: which keyboards have an update, the rows of the
// list page, choosing and checking a firmware, the confirmation and the run. TFormUpdate shows it.

#include "device/class_device.h"
#include "device/device_services.h"
#include "device/firmware_image.h"
#include "device/firmware_update.h"
#include "update/recovery_marks.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace update {

// The list page has ten rows, "DeviceSel1" to "DeviceSel10".
inline constexpr int kUpdateRows = 10;

// What running an update for a keyboard came to.
enum class RunOutcome : int
{
    Ran = 0,     // the update procedure ran (its state texts tell how it ended)
    Refused = 1, // the firmware was invalid or the confirmation was not answered with "OK"
    NothingChosen = -1,
};

// Where the firmware of a run comes from.
enum class FirmwareSource
{
    BuiltIn,
    File,
};

// How the window shows a run: progress and state (the update procedure's own presentation), and the edit
// that names the firmware in use.
class UpdateView : public device::FirmwareUpdatePresenter
{
public:
    virtual void ShowFirmwareName(const std::string& text) = 0;
    virtual void SetFirmwareNameEnabled(bool enabled) = 0;
};

// What the update takes from the main window beyond the device services.
class UpdateHost
{
public:
    virtual ~UpdateHost() = default;
    // The firmware file dialog; none when cancelled. filter: "title|pattern.HEX".
    virtual std::optional<std::filesystem::path> ChooseFirmwareFile(const std::string& filter,
                                                                    const std::string& defaultExtension) = 0;
    // The marks the main window answers the device services' update questions from.
    virtual device::FirmwareUpdateMarks& Marks() = 0;
    // The number of keyboards with an update, shown on "Update Tool".
    virtual void SetUpdateCount(int count) = 0;
    // An update of this keyboard ended: the main window shows the keyboard as it is now.
    virtual void UpdateEnded(device::TClassDevice& model) = 0;
};

struct UpdateRow
{
    device::TClassDevice* model = nullptr;
    std::string text;
    bool checked = true;
};

class UpdateController
{
public:
    // The firmware file dialog's default extension.
    static constexpr const char* kDefaultExtension = ".HEX";

    UpdateController(device::DeviceServices& services, UpdateHost& host);

    // Marks every attached keyboard that supports updates and has none or an older version than its model's
    // built-in image, that a failed update left half written (in this run of the program or an earlier one),
    // or whose application did not answer at attach (a keyboard in its boot loader); tells the main window the
    // count. Nothing happens while an update runs.
    int CheckAvailability();
    int Count() const { return count_; }
    bool Running() const { return running_; }

    // One row per marked keyboard in table order, at most kUpdateRows.
    std::vector<UpdateRow> Rows() const;
    // The names of the keyboards with an update, one a line (the hint of "Update Tool").
    std::string AvailableList() const;
    // A click on row index (0-based) checks or unchecks it; false when there is no such row.
    bool ToggleRow(int row);
    // "Update" of the list page acts when at least one row is checked.
    bool AnyRowChecked() const;

    // The built-in update of every checked keyboard, in table order, without asking (the click on "Update" was
    // the answer). showTarget names each keyboard as its turn comes. The number of keyboards updated.
    int UpdateChecked(UpdateView& view, const std::function<void(const std::string&)>& showTarget);

    // A firmware update of one keyboard: from its built-in image or a file the user chooses, asked with the
    // confirmation unless a built-in update is run without it. Nothing is sent before the image passed every
    // check and the user confirmed.
    RunOutcome RunUpdate(device::TClassDevice& model, FirmwareSource source, bool confirm, UpdateView& view);

    // The state text row of the failed update that left this keyboard in its boot loader, 0 for none.
    int LeftInBootLoader(const device::TClassDevice& model) const;

    // "Q2 (Q2 F/W file, V: 0.03)": a row of the list page.
    static std::string RowText(const device::TClassDevice& model);
    // "Q2(V: 0.03)": the keyboard being updated from its built-in image.
    static std::string BuiltInText(const device::TClassDevice& model);

private:
    bool NeedsUpdate(const device::TClassDevice& model) const;
    // The checked firmware of a run; none when it fails a check.
    std::optional<device::ValidatedFirmware> LoadFirmware(const device::TClassDevice& model, FirmwareSource source,
                                                          const std::filesystem::path& path) const;
    // Starts the update once no keyboard has an operation under way (at once when none has).
    void FlashWhenIdle(device::TClassDevice& model, device::ValidatedFirmware firmware, UpdateView& view);
    void Flash(device::TClassDevice& model, const device::ValidatedFirmware& firmware, UpdateView& view);

    device::DeviceServices& services_;
    UpdateHost& host_;
    int count_ = 0;
    bool running_ = false;
    // The last state text of a failed update that may have left a keyboard in its boot loader, per keyboard,
    // in the settings folder of the moment.
    RecoveryMarks Recovery() const;
};

// The firmware facts of a model object: its model's, found by the ids of the model table; none for others.
const device::FirmwareModel* FirmwareModelOf(const device::TClassDevice& model);

} // namespace update
