/*
 * Joins the lighting server to the main window's setting, tray check item, tool request and
 * keyboard list. The constructor routes the loopback server's connect, data and close callbacks
 * into a map holding one SdkSession per connection, and all sessions share one
 * KeyboardControllers. It then reads the stored setting and listens at once when the server is on.
 * Switch stores the choice, sets the tray mark, and stops or listens. FollowKeyboards rebuilds the
 * controller list from ready keyboard models and tells each session when the list differs;
 * keyboards are restored once no client is left.
 */
#include "app/rgb_server_link.h"

#include "rgb_server/sdk_protocol.h"

#include "core/ini_file.h"
#include "core/language.h"
#include "core/log.h"

#include <QTimer>

namespace app {

namespace {

// Both keys live in the setting section of the main configuration file.
constexpr std::string_view kOnKey = "RgbServer";
constexpr std::string_view kPortKey = "RgbServerPort";

std::filesystem::path SettingsFile(const std::filesystem::path& configFolder)
{
    return configFolder / core::kConfigMainFile;
}

} // namespace

RgbServerSetting ReadRgbServerSetting(const std::filesystem::path& configFolder)
{
    const std::filesystem::path file = SettingsFile(configFolder);
    RgbServerSetting setting;
    // Only a value that parses to exactly 1 switches the server on; a missing key reads "0", and
    // text that does not parse counts as off.
    setting.on = core::ParseIniInt(core::ReadIniString(file, core::kSettingSection, kOnKey, "0"), false) == 1;
    setting.port = rgb::kDefaultPort;
    const std::string port = core::ReadIniString(file, core::kSettingSection, kPortKey, "");
    if (!port.empty()) {
        const std::optional<int> number = core::ParseIniInt(port, false);
        // A port must be 1 to 65535: "0", "70000" or "abc" falls back to the default port with a
        // note to the user, while an empty or missing key keeps the default silently.
        if (number && *number > 0 && *number <= 0xFFFF) {
            setting.port = static_cast<std::uint16_t>(*number);
        } else {
            core::Log(core::LogCategory::User, "The lighting server's port \"" + port + "\" is no port: it uses " +
                                                   std::to_string(rgb::kDefaultPort) + ".");
        }
    }
    return setting;
}

bool WriteRgbServerOn(const std::filesystem::path& configFolder, bool on)
{
    // False when the file could not be written; Switch only logs that and switches anyway.
    return core::WriteIniInt(SettingsFile(configFolder), core::kSettingSection, kOnKey, on ? 1 : 0, false);
}

RgbServerLink::RgbServerLink(TForm1& window, std::unique_ptr<platform::LoopbackServer> server)
    : window_(window), server_(std::move(server))
{
    server_->onConnected = [this](platform::LoopbackServer::Connection connection, const std::string& peer) {
        Connected(connection, peer);
    };
    server_->onData = [this](platform::LoopbackServer::Connection connection, core::Bytes bytes) {
        const auto found = sessions_.find(connection);
        // Data for a connection without a session is dropped. When a session rejects its bytes,
        // the session is erased before the connection is closed, so Closed later finds nothing to
        // erase.
        if (found != sessions_.end() && !found->second->Receive(bytes)) {
            sessions_.erase(found);
            server_->Close(connection);
        }
    };
    server_->onClosed = [this](platform::LoopbackServer::Connection connection) { Closed(connection); };
    // Sends run from the event loop, never inside a client's read: their waits take the next frames meanwhile.
    controllers_.onChanges = [this] { QTimer::singleShot(0, &context_, [this] { controllers_.SendChanges(); }); };
    window_.onDeviceListChanged = [this] { FollowKeyboards(); };
    window_.onRgbServerSwitch = [this](bool on) {
        const Outcome outcome = Switch(on);
        return std::make_pair(outcome.ok, outcome.text);
    };
    window_.Tray().onRgbServer = [this](bool on) { Switch(on); };
    // Keyboards are gathered before listening so an early client's session starts from them, and
    // port_ must be set before Listen reads it.
    FollowKeyboards();
    const RgbServerSetting setting = ReadRgbServerSetting(window_.DeviceServices().ConfigFolder());
    port_ = setting.port;
    window_.Tray().SetRgbServerChecked(setting.on);
    if (setting.on) {
        Listen();
    }
}

RgbServerLink::~RgbServerLink()
{
    // The window's hooks are cleared and the server stopped first, so no callback reaches this
    // link while its members are being destroyed.
    window_.onDeviceListChanged = nullptr;
    window_.onRgbServerSwitch = nullptr;
    window_.Tray().onRgbServer = nullptr;
    server_->Stop();
}

RgbServerLink::Outcome RgbServerLink::Switch(bool on)
{
    // The choice is written before anything else; a failed write is only logged, and the switch
    // still happens.
    if (!WriteRgbServerOn(window_.DeviceServices().ConfigFolder(), on)) {
        core::Log(core::LogCategory::Rgb, "the lighting server's setting could not be kept");
    }
    window_.Tray().SetRgbServerChecked(on);
    if (!on) {
        Stop();
        return {true, "the lighting server is off"};
    }
    // Asked again by the user: a port still in use is told again.
    portInUseTold_ = false;
    // A server already listening only reports its port; it is not asked to listen again.
    return server_->IsListening()
               ? Outcome{true, "the lighting server listens on port " + std::to_string(server_->Port())}
               : Listen();
}

RgbServerLink::Outcome RgbServerLink::Listen()
{
    std::string why;
    switch (server_->Listen(port_, why)) {
    case platform::ListenResult::Listening: {
        const std::string text =
            "the lighting server listens on 127.0.0.1 and ::1, port " + std::to_string(server_->Port());
        core::Log(core::LogCategory::Rgb, text);
        return {true, text};
    }
    case platform::ListenResult::PortInUse: {
        const std::string text = "The lighting server cannot listen on port " + std::to_string(port_) +
                                 ": another program uses it (" + why + "). The program runs on without it.";
        // std::exchange returns the old flag, so the user log gets the message only once until
        // Switch clears the flag; the returned text carries it every time.
        if (!std::exchange(portInUseTold_, true)) {
            core::Log(core::LogCategory::User, text);
        }
        return {false, text};
    }
    // Any other failure falls through to the generic message, which is logged on every attempt.
    case platform::ListenResult::Failed:
        break;
    }
    const std::string text = "The lighting server cannot listen: " + why;
    core::Log(core::LogCategory::User, text);
    return {false, text};
}

void RgbServerLink::Stop()
{
    // Checked before the sessions are cleared, because clear() empties the map; keyboards are
    // restored only when clients were connected at the stop.
    const bool hadClients = !sessions_.empty();
    server_->Stop();
    sessions_.clear();
    if (hadClients) {
        controllers_.RestoreChanged();
    }
}

void RgbServerLink::FollowKeyboards()
{
    // Only keyboard models that report IsReady(false) become controllers.
    std::vector<device::TKeyboardModel*> keyboards;
    window_.Models().ForEach([&](int, device::TClassDevice& model) {
        if (auto* keyboard = dynamic_cast<device::TKeyboardModel*>(&model);
            keyboard != nullptr && model.IsReady(false)) {
            keyboards.push_back(keyboard);
        }
    });
    // An identical list, with the same pointers in the same order, changes nothing, so sessions
    // are not told on every connect.
    if (keyboards == controllers_.Keyboards()) {
        return;
    }
    controllers_.SetKeyboards(std::move(keyboards));
    for (const auto& [connection, session] : sessions_) {
        session->DeviceListChanged();
    }
}

void RgbServerLink::Connected(platform::LoopbackServer::Connection connection, const std::string& peer)
{
    core::Log(core::LogCategory::Rgb, "client " + peer + " connected");
    // The list is brought up to date first so the new session starts with the current keyboards.
    FollowKeyboards();
    // The send callback captures this connection; a connection value already in the map gets its
    // old session replaced.
    sessions_[connection] = std::make_unique<rgb::SdkSession>(
        controllers_, [this, connection](std::vector<std::uint8_t> bytes) { server_->Send(connection, bytes); }, peer);
}

void RgbServerLink::Closed(platform::LoopbackServer::Connection connection)
{
    // Erase returns 0 when the session was already dropped after bad data. The method stops there
    // only while other clients remain; if that was the last one, the log and the restore still
    // run.
    if (sessions_.erase(connection) == 0 && !sessions_.empty()) {
        return;
    }
    core::Log(core::LogCategory::Rgb, "a client left; " + std::to_string(sessions_.size()) + " remain");
    if (sessions_.empty()) {
        // The restore waits for the event loop and checks again, so a client that connects in
        // between keeps the keyboards as they are.
        QTimer::singleShot(0, &context_, [this] {
            if (sessions_.empty()) {
                controllers_.RestoreChanged();
            }
        });
    }
}

} // namespace app
