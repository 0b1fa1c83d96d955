#pragma once

#include "rgb_server/keyboard_controllers.h"
#include "rgb_server/sdk_session.h"

#include "app/main_window.h"
#include "platform/loopback_server.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace app {

// The lighting server's settings in "config_main.ini", section "Setting": "RgbServer" 1 switches it on (off by
// default), "RgbServerPort" names another port than the protocol's own.
struct RgbServerSetting
{
    bool on = false;
    std::uint16_t port = 0;
};
RgbServerSetting ReadRgbServerSetting(const std::filesystem::path& configFolder);
[[nodiscard]] bool WriteRgbServerOn(const std::filesystem::path& configFolder, bool on);

// Joins the lighting server to the main window: the setting, the tray's check item and the tool's "rgb-server"
// request switch it; the attached keyboards are its controllers, and its clients hear when they change. A port
// that another program holds is told once and the program runs on without the server. When the last client has
// gone, the keyboards it changed and did not save get their saved profiles back, as Cancel does.
class RgbServerLink
{
public:
    RgbServerLink(TForm1& window, std::unique_ptr<platform::LoopbackServer> server);
    ~RgbServerLink();
    RgbServerLink(const RgbServerLink&) = delete;
    RgbServerLink& operator=(const RgbServerLink&) = delete;

    // Switches the server and keeps the choice; the text says what came of it, ok false when it could not listen.
    struct Outcome
    {
        bool ok = false;
        std::string text;
    };
    Outcome Switch(bool on);
    bool IsListening() const { return server_->IsListening(); }
    std::size_t ClientCount() const { return sessions_.size(); }
    rgb::KeyboardControllers& Controllers() { return controllers_; }

private:
    Outcome Listen();
    void Stop();
    void FollowKeyboards();
    void Connected(platform::LoopbackServer::Connection connection, const std::string& peer);
    void Closed(platform::LoopbackServer::Connection connection);

    TForm1& window_;
    std::unique_ptr<platform::LoopbackServer> server_;
    rgb::KeyboardControllers controllers_;
    std::map<platform::LoopbackServer::Connection, std::unique_ptr<rgb::SdkSession>> sessions_;
    std::uint16_t port_ = 0;
    bool portInUseTold_ = false;
    QObject context_;
};

} // namespace app
