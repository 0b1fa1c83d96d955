#include "app/main/program_parts.h"
#include "app/rgb_server_link.h"
#include "app/update_window_link.h"
#include "platform/qt/qt_loopback_server.h"
#include "skin/message_box.h"

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The program lives in the tray: hiding or closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    // The windows in their order: the main window first, then the message box and the update window.
    app::TForm1 mainWindow(app::MakeProgramOptions(std::move(arguments)));
    skin::TFormHint messageBox({mainWindow.SkinsFolder(), [&](int row) { return mainWindow.GetText(row); },
                                [&] { return mainWindow.geometry(); }, [](int) {}});
    skin::SetMessageBoxForm(&messageBox);
    app::UpdateWindowLink updateWindow(mainWindow);
    app::RgbServerLink rgbServer(mainWindow, std::make_unique<platform::QtLoopbackServer>());
    mainWindow.FinishStartup();
    int result = 0;
    if (!mainWindow.Terminating()) {
        result = QApplication::exec();
    }
    skin::SetMessageBoxForm(nullptr);
    return result;
}
