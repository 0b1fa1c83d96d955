#pragma once

#include "tests/support/fake_device_services.h"

#include "app/desktop.h"
#include "device/class_device.h"
#include "platform/hid.h"
#include "platform/single_instance.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fakes {

using fake::FakeDeviceServices;

// What a fake model was handed by ReceiveLightSync.
struct LightSyncCall
{
    std::optional<std::vector<std::uint8_t>> record;
    bool final = false;
    bool preview = false;
};

// A model object without a keyboard: present only in demo mode, with a chosen category and light-sync
// support, that records what it is handed and which of its settings files it deleted.
class FakeModel : public device::TClassDevice
{
public:
    FakeModel(device::DeviceServices& withServices, std::uint32_t category, bool lightSync = true,
              std::uint16_t product = 0x1234, std::string name = "Fake")
        : TClassDevice(withServices, 0x062A, product), category_(category), lightSync_(lightSync),
          name_(std::move(name))
    {}

    // As a keyboard's USB product string would set it.
    void SetProductName(std::string name) { productName = std::move(name); }
    // Claims the keyboards of its vendor and product, as the models do.
    bool MatchHidDevice(platform::HidDevice& device) override
    {
        return device.VendorId() == VendorId() && device.ProductId() == ProductId();
    }
    void ResetProfileToFactory() override { ++factoryResets; }
    // Its own profile file is "own.FAKE"; transfers are only counted and answer transferResult.
    bool IsForeignFile(const std::filesystem::path& path) override { return path.filename() != "own.FAKE"; }
    bool TransferProfileFile(bool import, int profile, const std::filesystem::path& path) override
    {
        transfers.push_back({import, profile, path});
        return transferResult;
    }

    void ReceiveLightSync(core::Bytes record, bool final, bool preview) override
    {
        LightSyncCall call{std::nullopt, final, preview};
        if (!record.empty()) {
            call.record = std::vector<std::uint8_t>(record.begin(), record.end());
        }
        lightSyncCalls.push_back(call);
    }
    // A demo object counts as loaded once it was polled, as the models' demo data is.
    std::uint8_t OnAttached() override
    {
        dataLoaded = true;
        return 0;
    }
    bool SupportsLightSync() const override { return lightSync_; }
    // Links a profile to a program, as loading the profile files does.
    void LinkProgram(int profile, std::u16string_view path)
    {
        device::PathField& field = programPaths.at(static_cast<std::size_t>(profile));
        field.fill(u'\0');
        std::copy_n(path.begin(), std::min(path.size(), field.size() - 1), field.begin());
    }
    std::uint8_t CommandReportId() const override { return 8; }
    void DeleteSettingsFiles() override
    {
        for (const auto& file : settingsFiles) {
            std::error_code error;
            std::filesystem::remove(file, error);
        }
        ++deleteCalls;
    }
    std::string DeviceImagePath() const override { return "fake.bmp"; }
    std::string DisplayName() const override { return name_; }
    std::uint32_t DeviceCategory() const override { return category_; }
    std::uint16_t MinFirmwareVersion() const override { return 0; }
    std::uint16_t MaxFirmwareVersion() const override { return 0xFFFF; }
    std::string ProfileFileExtension() const override { return ".FAKE"; }
    std::string ProfileFileTitle() const override { return "Fake profile"; }
    bool SupportsFirmwareUpdate() const override { return false; }
    int FirmwareProtocol() const override { return 0; }
    std::string FirmwareFilePattern() const override { return {}; }
    std::string FirmwareFilePrefix() const override { return {}; }
    bool ParseFirmwareFileName(const std::string&, std::uint16_t&, std::uint16_t&) const override { return false; }

    std::vector<LightSyncCall> lightSyncCalls;
    std::vector<std::filesystem::path> settingsFiles;
    int deleteCalls = 0;
    int factoryResets = 0;
    bool transferResult = true;
    struct Transfer
    {
        bool import;
        int profile;
        std::filesystem::path path;
    };
    std::vector<Transfer> transfers;

private:
    std::uint32_t category_;
    bool lightSync_;
    std::string name_;
};

// A running-copy mark that always finds this copy alone; its channel listens as told and keeps what the
// window gave it, so that a test can play another copy's messages.
class AloneInstance final : public platform::SingleInstance
{
public:
    explicit AloneInstance(bool listens = true) : listens_(listens) {}
    platform::InstanceClaim Claim() override { return platform::InstanceClaim::First; }
    bool Listen(Receiver receiver) override
    {
        receiver_ = std::move(receiver);
        return listens_;
    }
    void AnswerWith(Answerer answerer) override { answerer_ = std::move(answerer); }
    // What the channel does with a message of another copy: the answer, if the window gives one.
    std::optional<std::string> Deliver(const platform::InstanceMessage& message) const
    {
        std::optional<std::string> answer = answerer_ ? answerer_(message) : std::nullopt;
        if (!answer && receiver_) {
            receiver_(message);
        }
        return answer;
    }
    bool FindRunningCopy() override { return false; }
    bool Send(const platform::InstanceMessage&) override { return false; }
    void WaitForDelivery(int) override {}
    bool WaitForRunningCopyToEnd(int) override { return false; }
    bool TerminateRunningCopy() override { return false; }
    void Release() override {}

private:
    bool listens_;
    Receiver receiver_;
    Answerer answerer_;
};

// The desktop of a test: every message and file dialog is recorded and answered as the test set it.
class RecordingDesktop final : public app::Desktop
{
public:
    struct Answers
    {
        std::vector<std::string> plainMessages;
        std::vector<std::string> messageBoxes;
        // The second message of each box, empty where it had none.
        std::vector<std::string> secondMessages;
        int messageBoxAnswer = 2;
        std::function<void()> whileMessageBoxShows;
        std::optional<std::filesystem::path> chosenFile;
        std::vector<std::string> chosenFilters;
    };

    explicit RecordingDesktop(Answers& answers) : answers_(answers) {}

    void PlainMessage(const std::string&, const std::string& text) override { answers_.plainMessages.push_back(text); }
    int MessageBox(const std::string& skin, const std::string& message, const std::string&,
                   const std::string& message2) override
    {
        answers_.messageBoxes.push_back(skin + ":" + message);
        answers_.secondMessages.push_back(message2);
        if (answers_.whileMessageBoxShows) {
            answers_.whileMessageBoxShows();
        }
        return answers_.messageBoxAnswer;
    }
    std::optional<std::filesystem::path> ChooseFile(const app::FileRequest& request) override
    {
        answers_.chosenFilters.push_back((request.save ? "save " : "open ") + request.defaultExtension + " " +
                                         request.filter);
        return answers_.chosenFile;
    }
    void OpenAddress(const std::string&) override {}

private:
    Answers& answers_;
};

} // namespace fakes
