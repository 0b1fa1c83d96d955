/*
 * Exports and imports one profile of the current model. Choose builds a file request from the
 * model's profile extension and title and the config folder. IsForeign rejects a file that any
 * model recognises as its own. Tell shows a hint box with a text row and an optional detail.
 * Import runs the transfer on the model's sequencer, takes the macro keys into the library, and
 * reports the outcome once the sequencer is idle.
 */
#include "app/profile_files.h"

#include "core/text.h"
#include "core/text_rows.h"
#include "device/key_action.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace app {

namespace {

constexpr int kProfileNameChars = 21;
constexpr std::uint8_t kMacroKind = 8;
constexpr std::string_view kPlaceholder = "%s";

// The row's text with its placeholder replaced by the detail.
std::string WithDetail(std::string text, const std::string& detail)
{
    // Only the first "%s" is replaced; text with no placeholder is returned unchanged.
    if (const auto at = text.find(kPlaceholder); at != std::string::npos) {
        text.replace(at, kPlaceholder.size(), detail);
    }
    return text;
}

} // namespace

std::string SuggestedFileName(std::string_view profileName)
{
    std::string name(profileName);
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above are kept, so UTF-8 names survive. For example, "a/b" becomes
        // "a_b".
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) {
            c = '_';
        }
    }
    // "." and ".." would name a directory, so they suggest no name; an empty name stays empty.
    return name == "." || name == ".." ? std::string() : name;
}

ProfileFiles::ProfileFiles(Parts parts) : parts_(std::move(parts)) {}

std::optional<std::filesystem::path> ProfileFiles::Choose(bool save, const device::TClassDevice& model,
                                                          const std::string& fileName)
{
    FileRequest request;
    request.save = save;
    request.defaultExtension = model.ProfileFileExtension();
    // For a title "Profiles" and extension ".abc", the filter is "Profiles|*.abc".
    request.filter = core::FormatText("%s|*%s", model.ProfileFileTitle().c_str(), request.defaultExtension.c_str());
    request.fileName = fileName;
    request.folder = parts_.configFolder;
    return parts_.dialogs.ChooseFile(request);
}

bool ProfileFiles::IsForeign(const std::filesystem::path& path) const
{
    // A file counts as foreign only if every model calls it foreign; with no models it stays
    // foreign.
    bool foreign = true;
    parts_.models.ForEach([&](int, device::TClassDevice& model) { foreign = foreign && model.IsForeignFile(path); });
    return foreign;
}

void ProfileFiles::Tell(int titleRow, int row, const std::string& detail)
{
    // The answer is ignored because the box only informs.
    [[maybe_unused]] const int answer = parts_.dialogs.MessageBox(
        "skin_message_hint.ini", WithDetail(parts_.text(row), detail), parts_.text(titleRow), {});
}

void ProfileFiles::Export(int profile)
{
    device::TClassDevice* current = parts_.models.Current();
    if (current == nullptr) {
        return;
    }
    // The name is copied out: no span into the profile lives across the file dialog.
    const std::string name = [&] {
        const std::span<std::uint8_t> record = current->ProfileRecord(profile, nullptr);
        // Reads up to 21 UTF-16 units from offset 0; a shorter record gives size/2 units, so a
        // 30-byte record gives 15.
        return core::Utf16ToUtf8(core::ReadUtf16Field(
            record, 0, record.size() >= 2 * kProfileNameChars ? kProfileNameChars : record.size() / 2));
    }();
    const auto path = Choose(true, *current, SuggestedFileName(name));
    if (!path) {
        return;
    }
    if (!IsForeign(*path)) {
        Tell(core::kTextExport, core::kTextOwnProfileFile);
    } else if (!current->TransferProfileFile(false, profile, *path)) {
        Tell(core::kTextExport, core::kTextExportFailed);
    }
}

bool ProfileFiles::Import(int profile)
{
    const int modelIndex = parts_.models.CurrentIndex();
    device::TClassDevice* current = parts_.models.At(modelIndex);
    if (current == nullptr) {
        return false;
    }
    const auto path = Choose(false, *current, {});
    if (!path) {
        return false;
    }
    if (!IsForeign(*path)) {
        Tell(core::kTextImport, core::kTextOwnProfileFile);
        return false;
    }
    // The import replaces a profile's record: it waits for an operation of the keyboard under way, and the
    // message about it waits for the import.
    const auto imported = std::make_shared<std::optional<bool>>();
    current->Sequencer().Run(device::SequenceKind::Import, [this, current, profile, file = *path, imported] {
        *imported = current->TransferProfileFile(true, profile, file);
        if (**imported) {
            AdoptMacros(*current, profile);
        }
    });
    current->Sequencer().WhenIdle([this, profile, imported] {
        if (!imported->has_value()) {
            return;
        }
        if (!**imported) {
            Tell(core::kTextImport, core::kTextImportFailed);
            return;
        }
        // -1 and -1 re-select the current profile on the current model, which refreshes the menu
        // and caption.
        parts_.selector.SelectOn(-1, -1);
        Tell(core::kTextImport, core::kTextImportReplaced, parts_.selector.Caption(profile));
    });
    // The result is known here only if the sequenced import has already run; otherwise false is
    // returned and the message comes later.
    return imported->value_or(false);
}

void ProfileFiles::AdoptMacros(device::TClassDevice& model, int profile)
{
    // Keys are walked until a record is shorter than a button record, which ends the loop.
    for (int key = 0;; ++key) {
        const std::span<std::uint8_t> record = model.KeyRecord(key, profile);
        if (record.size() < device::ButtonRecord::kSize) {
            break;
        }
        // Only the low 7 bits are compared, so both 0x08 and 0x88 count as a macro key.
        if ((record[device::ButtonRecord::kActionOffset] & 0x7F) != kMacroKind) {
            continue;
        }
        if (auto button = device::ButtonRecord::FromBytes(record.first(device::ButtonRecord::kSize))) {
            parts_.macros.AdoptNamedMacro(*button);
            // Whatever adoption left in the button is written back over the start of the key's
            // record.
            std::copy(button->Bytes().begin(), button->Bytes().end(), record.begin());
        }
    }
}

} // namespace app
