// The lighting server driven by a real OpenRGB SDK client (the npm package openrgb-sdk that ./dev deps installs
// into the build folder, run by Node): it lists both software keyboards with their zones and LED counts, a
// per-key frame in "Direct" reaches the VQ47's live colour map exactly, an effect chosen by name is shown live,
// and after the client has gone and Cancel the profiles on disk are as they were. fenwarde-tool switches the
// server off and on again.

#include "tests/support/e2e_desktop.h"

#include "device/model/model_factories.h"
#include "device/model_table.h"

#include <QTcpServer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

namespace {

using namespace fwtest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kMainWindow = "Norvaltide Fenwarde gaming keyboard";
const device::ModelEntry& kVq47 = device::kModelTable[1];

const fs::path kClient = fs::path(FW_BINARY_DIR) / "rgb-client" / "node_modules" / "openrgb-sdk";

// The client's part: "list" prints one line per controller, "frame ID" shows a frame in Direct, "effect ID NAME"
// chooses an effect; each connects, does its part, waits for an answer (so the server has taken all it sent)
// and leaves.
constexpr const char* kScript = R"(
const { Client } = require(process.argv[2]);
const port = Number(process.argv[3]);
const what = process.argv[4];
const id = Number(process.argv[5]);
function colour(i) { return { red: (i * 7) & 255, green: (255 - i) & 255, blue: (i * 13 + 5) & 255 }; }
(async () => {
    const client = new Client("fenwarde e2e", port, "127.0.0.1");
    await client.connect(5000);
    if (what === "list") {
        const count = await client.getControllerCount();
        for (let i = 0; i < count; ++i) {
            const d = await client.getControllerData(i);
            const zones = d.zones.map(z => z.name + ":" + z.ledsCount + ":" + z.type).join(",");
            console.log(["controller", i, d.name, zones, d.leds.length, d.colors.length, d.modes.length,
                         d.modes[0].name, d.activeMode].join("|"));
        }
    } else if (what === "frame") {
        const d = await client.getControllerData(id);
        const keys = d.zones[0].ledsCount;
        client.setCustomMode(id);
        client.updateLeds(id, d.leds.map((_, i) => i < keys ? colour(i) : { red: 0, green: 0, blue: 0 }));
    } else if (what === "effect") {
        await client.updateMode(id, process.argv[6]);
    }
    await client.getControllerCount();
    client.disconnect();
    console.log("done");
})().catch(e => { console.error(String(e)); process.exit(1); });
)";

// A port nobody listens on now.
std::uint16_t FreePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress(QHostAddress::LocalHost), 0) ? probe.serverPort() : 0;
}

std::map<std::string, std::string> ProfilesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".NFW" || extension == ".Q2") {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

class RgbServerEndToEnd : public ProgramUnderX
{
protected:
    void SetUp() override
    {
        if (!fs::exists(kClient / "package.json") || !HasTool("node")) {
            GTEST_SKIP() << "needs Node and the OpenRGB SDK client that ./dev deps installs into " << kClient;
        }
        port_ = FreePort();
        ASSERT_NE(port_, 0);
        ProgramUnderX::SetUp();
        script_ = Folder() / "client.js";
        std::ofstream(script_) << kScript;
    }
    void BeforeProgramStarts(QProcessEnvironment& environment) override
    {
        environment.insert("FENWARDE_LOG", "hid,rgb");
        fs::create_directories(Folder() / "config");
        std::ofstream(Folder() / "config" / "config_main.ini")
            << "[Setting]\nRgbServer=1\nRgbServerPort=" << port_ << "\n";
    }

    ProgramRun Client(const std::vector<std::string>& words) const
    {
        std::vector<std::string> arguments = {script_.string(), kClient.string(), std::to_string(port_)};
        arguments.insert(arguments.end(), words.begin(), words.end());
        return RunProgram("node", arguments, 30s);
    }
    // The controller lines of a listing once both keyboards are there.
    std::vector<std::string> BothControllers() const
    {
        std::vector<std::string> lines;
        PollUntil(
            [&] {
                lines.clear();
                std::istringstream out(Client({"list"}).out);
                for (std::string line; std::getline(out, line);) {
                    if (line.rfind("controller|", 0) == 0) {
                        lines.push_back(line);
                    }
                }
                return lines.size() == 2u;
            },
            30s);
        return lines;
    }
    ProgramRun Tool(const std::string& word) const
    {
        ::setenv("XDG_RUNTIME_DIR", (Folder() / "runtime").c_str(), 1);
        return RunFenwardeTool({"rgb-server", word});
    }

    std::uint16_t port_ = 0;
    fs::path script_;
};

// The colours the last live colour-map line of the VQ47 carries, by cell, or empty.
std::vector<std::uint8_t> LastLiveMap(const std::string& log)
{
    const std::string mark = "the " + std::string(kVq47.name) + " software keyboard shows the live colour map ";
    const std::size_t at = log.rfind(mark);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t colon = log.find(": ", at + mark.size());
    const std::size_t end = log.find('\n', colon);
    const std::string hex = log.substr(colon + 2, end - colon - 2);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

TEST_F(RgbServerEndToEnd, ARealClientListsBothKeyboardsAndDrivesTheirLightsLiveOnly)
{
    ASSERT_FALSE(WaitForWindow(kMainWindow, 30s).empty());
    const std::vector<std::string> controllers = BothControllers();
    ASSERT_EQ(controllers.size(), 2u) << desktop_.ErrorOutput();
    // In the program's model table order: the VQ31, then the VQ47, each showing its factory effect (code 5), the
    // mode after "Direct" at its place in the model's effect menu.
    const auto factoryMode = [](const device::ModelEntry& entry) {
        const auto& order = device::DescriptionOf(entry.kind).effectMenuOrder;
        return std::to_string(std::find(order.begin(), order.end(), 5) - order.begin() + 1);
    };
    EXPECT_EQ(controllers[0],
              "controller|0|Q2 Gaming Keyboard|Keyboard:88:2|88|88|19|Direct|" + factoryMode(device::kModelTable[0]));
    EXPECT_EQ(controllers[1],
              "controller|1|Norvaltide Fenwarde gaming keyboard|Keyboard:104:2,Side lights:16:1|120|120|"
              "19|Direct|" +
                  factoryMode(kVq47));
    ASSERT_TRUE(fs::exists(Folder() / "config" / "Default1.NFW"));
    const std::map<std::string, std::string> saved = ProfilesIn(Folder() / "config");

    const ProgramRun frame = Client({"frame", "1"});
    ASSERT_EQ(frame.status, 0) << frame.err;
    // Each key's cell of the shown map holds the colour its LED was given.
    const device::ModelDescription& model = device::DescriptionOf(kVq47.kind);
    const std::size_t columns = kVq47.protocol->colourMapColumns;
    const std::size_t cells = device::protocol::kMatrixRows * columns;
    std::string wrong;
    EXPECT_TRUE(PollUntil(
        [&] {
            const std::vector<std::uint8_t> map = LastLiveMap(desktop_.ErrorOutput());
            if (map.size() != 3 * cells) {
                return false;
            }
            wrong.clear();
            const auto keys = model.physicalLayout().keys;
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const std::size_t row = static_cast<std::size_t>(keys[i].matrixCode) % device::protocol::kMatrixRows;
                const std::size_t column = static_cast<std::size_t>(keys[i].matrixCode) / device::protocol::kMatrixRows;
                const std::size_t cell = row * columns + column;
                const std::array<std::uint8_t, 3> expected = {static_cast<std::uint8_t>((i * 7) & 255),
                                                              static_cast<std::uint8_t>((255 - i) & 255),
                                                              static_cast<std::uint8_t>((i * 13 + 5) & 255)};
                if (column < columns && (map[cell] != expected[0] || map[cells + cell] != expected[1] ||
                                         map[2 * cells + cell] != expected[2])) {
                    wrong += " " + std::string(device::KeyIdName(keys[i].keyId));
                }
            }
            return wrong.empty();
        },
        20s))
        << "keys showing another colour:" << wrong;

    const ProgramRun effect = Client({"effect", "1", "Static multicolor"});
    ASSERT_EQ(effect.status, 0) << effect.err;
    const std::string shown =
        "the " + std::string(kVq47.name) + " software keyboard shows the live state with effect 2";
    EXPECT_TRUE(PollUntil([&] { return desktop_.ErrorOutput().find(shown) != std::string::npos; }, 20s)) << shown;

    // The client has gone; Cancel as well: nothing was saved.
    const std::string window = WaitForWindow(kMainWindow, 10s);
    const std::optional<ElementArea> cancel = ElementRect(Skins() / "skin_main.ini", "Cancel");
    ASSERT_TRUE(cancel.has_value());
    if (!window.empty()) {
        ClickIn(window, *cancel);
    }
    EXPECT_TRUE(PollUntil([&] { return WaitForWindow(kMainWindow, 100ms).empty(); }, 10s))
        << "Cancel closes the window";
    EXPECT_EQ(ProfilesIn(Folder() / "config"), saved);
    EXPECT_EQ(desktop_.Program().state(), QProcess::Running);
}

TEST_F(RgbServerEndToEnd, TheToolSwitchesTheServerAndTheSettingKeepsIt)
{
    ASSERT_EQ(BothControllers().size(), 2u) << desktop_.ErrorOutput();
    const ProgramRun off = Tool("off");
    EXPECT_EQ(off.status, 0) << off.err;
    EXPECT_NE(Client({"list"}).status, 0) << "nothing listens any more";
    std::ifstream settings(Folder() / "config" / "config_main.ini");
    const std::string text((std::istreambuf_iterator<char>(settings)), {});
    EXPECT_NE(text.find("RgbServer=0"), std::string::npos) << text;

    const ProgramRun on = Tool("on");
    EXPECT_EQ(on.status, 0) << on.err;
    EXPECT_NE(on.out.find(std::to_string(port_)), std::string::npos) << on.out;
    EXPECT_EQ(BothControllers().size(), 2u);
}

} // namespace
