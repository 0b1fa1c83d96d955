#pragma once

#include "app/desktop.h"
#include "platform/event_loop.h"

namespace app {

// The program's desktop: Qt's message and file dialogs, the skinned message box and the desktop's handler
// for web addresses.
class QtDesktop final : public Desktop
{
public:
    explicit QtDesktop(platform::EventLoop& loop) : loop_(loop) {}

    void PlainMessage(const std::string& title, const std::string& text) override;
    int MessageBox(const std::string& skinFile, const std::string& message, const std::string& title,
                   const std::string& secondMessage) override;
    std::optional<std::filesystem::path> ChooseFile(const FileRequest& request) override;
    void OpenAddress(const std::string& address) override;

private:
    void WaitForButtonRelease();

    platform::EventLoop& loop_;
};

} // namespace app
