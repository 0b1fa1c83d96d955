/*
 * Drives SdkSession with packets built by MakePacket, against a FakeHost that records every host
 * call as a line of text. Replies go through the session's send callback into replies, and
 * OnlyReply parses them again with PacketStream. Receive returning false means the connection is
 * to be closed. Requests for things that do not exist are only logged, while malformed bodies
 * close the connection. Log lines are caught with CaughtLog, which sees them because the fixture
 * turns on the rgb category.
 */
#include "rgb_server/sdk_session.h"
#include "tests/rgb_server/controller_block.h"
#include "tests/support/caught_log.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using rgb::PacketId;

// Two controllers: one with a 4-LED matrix zone and a 3-LED line, one with a single 2-LED zone; every call is
// recorded.
class FakeHost final : public rgb::SdkHost
{
public:
    std::size_t ControllerCount() const override { return 2; }
    rgb::ControllerInfo Describe(std::size_t controller) const override
    {
        rgb::ControllerInfo info;
        info.name = controller == 0 ? "First" : "Second";
        info.vendor = "Vendor";
        info.version = "1.05";
        info.location = "HID: here";
        rgb::ModeInfo direct;
        direct.name = "Direct";
        direct.flags = rgb::mode_flag::kHasPerLedColour | rgb::mode_flag::kHasBrightness;
        direct.brightnessMax = 5;
        direct.brightness = 3;
        direct.colourMode = rgb::ColourMode::PerLed;
        rgb::ModeInfo effect;
        effect.name = "Wave";
        effect.flags = rgb::mode_flag::kHasSpeed | rgb::mode_flag::kHasModeSpecificColour;
        effect.speedMax = 5;
        effect.colourMode = rgb::ColourMode::ModeSpecific;
        effect.colours = {0x0000FF};
        info.modes = {direct, effect};
        info.activeMode = 1;
        // Four LEDs in a 2-high, 3-wide matrix, with kNoLed for the empty cells; the linear zone
        // adds 3 more, making the 7 LEDs below.
        info.zones.push_back({"Keys", rgb::ZoneType::Matrix, 4, 2, 3, {0, 1, rgb::kNoLed, 2, rgb::kNoLed, 3}});
        info.zones.push_back({"Side", rgb::ZoneType::Linear, 3, 0, 0, {}});
        for (int i = 0; i < 7; ++i) {
            info.leds.push_back({"LED " + std::to_string(i), static_cast<std::uint32_t>(i)});
            info.colours.push_back(static_cast<std::uint32_t>(i));
        }
        return info;
    }
    std::vector<std::uint32_t> Zones(std::size_t controller) const override
    {
        // Zone sizes by controller: 4 and 3 for the first, a single 2 for the second, and the
        // session checks zone and LED numbers against these.
        return controller == 0 ? std::vector<std::uint32_t>{4, 3} : std::vector<std::uint32_t>{2};
    }
    std::size_t ModeCount(std::size_t) const override { return 2; }
    void SetColours(std::size_t controller, std::size_t first, std::span<const rgb::SdkColour> colours) override
    {
        calls.push_back("colours " + std::to_string(controller) + " from " + std::to_string(first) + ": " +
                        std::to_string(colours.size()));
        // Only the most recent colours are kept.
        last.assign(colours.begin(), colours.end());
    }
    void SetCustomMode(std::size_t controller) override { calls.push_back("custom " + std::to_string(controller)); }
    void SetMode(std::size_t controller, std::size_t mode, const rgb::ModeInfo& info, bool save) override
    {
        calls.push_back(std::string(save ? "save " : "mode ") + std::to_string(controller) + " " +
                        std::to_string(mode) + " speed " + std::to_string(info.speed) + " brightness " +
                        (info.brightness ? std::to_string(*info.brightness) : "none"));
    }

    std::vector<std::string> calls;
    std::vector<rgb::SdkColour> last;
};

bool Logged(const fwtest::CaughtLog& log, std::string_view text)
{
    // A substring of any single line is enough.
    return std::any_of(log.lines.begin(), log.lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

std::string AllOf(const fwtest::CaughtLog& log)
{
    std::string text;
    for (const std::string& line : log.lines) {
        text += line + "\n";
    }
    return text;
}

class SdkSessionTest : public ::testing::Test
{
protected:
    // Log lines in the rgb category are produced only while it is enabled, and the destructor
    // turns it off again for other tests.
    SdkSessionTest() { core::SetLogCategories("rgb"); }
    ~SdkSessionTest() override { core::SetLogCategories(""); }

    // Feeds one packet; what the session answered is in replies.
    bool Send(std::uint32_t device, PacketId id, const std::vector<std::uint8_t>& body)
    {
        return session.Receive(rgb::MakePacket(device, id, body));
    }
    bool Negotiate(std::uint32_t version)
    {
        rgb::PacketWriter out;
        out.U32(version);
        return Send(0, PacketId::RequestProtocolVersion, out.Take());
    }
    // The body of the only reply, checked to be of that id.
    std::vector<std::uint8_t> OnlyReply(PacketId id)
    {
        EXPECT_EQ(replies.size(), 1u);
        if (replies.empty()) {
            return {};
        }
        std::vector<rgb::Packet> packets;
        rgb::PacketStream stream;
        // Replies are cleared here, so each call sees only what came after the last one.
        EXPECT_TRUE(stream.Take(replies.back(), packets));
        replies.clear();
        EXPECT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets.at(0).id, static_cast<std::uint32_t>(id));
        return packets.at(0).data;
    }

    FakeHost host;
    std::vector<std::vector<std::uint8_t>> replies;
    // Every reply the session sends is appended to replies.
    rgb::SdkSession session{host, [this](std::vector<std::uint8_t> bytes) { replies.push_back(std::move(bytes)); },
                            "127.0.0.1:5000"};
};

TEST_F(SdkSessionTest, VersionIsTheLowerOfBothAndTheAnswerOurHighest)
{
    const struct
    {
        std::uint32_t asked;
        std::uint32_t agreed;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 4}, {5, 4}, {0xFFFFFFFF, 4}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Negotiate(c.asked));
        const std::vector<std::uint8_t> answer = OnlyReply(PacketId::RequestProtocolVersion);
        ASSERT_EQ(answer.size(), 4u);
        // The answer gives our highest version whatever was asked.
        EXPECT_EQ(core::ReadU32(answer, 0), rgb::kHighestProtocol);
        EXPECT_EQ(session.Protocol(), c.agreed) << c.asked;
    }
}

TEST_F(SdkSessionTest, ControllerDataReadsBackInEveryVersion)
{
    ASSERT_TRUE(Send(0, PacketId::RequestControllerCount, {}));
    EXPECT_EQ(core::ReadU32(OnlyReply(PacketId::RequestControllerCount), 0), 2u);
    // Version 0 sends an empty body, as the oldest clients send no version.
    for (std::uint32_t version = 0; version <= 6; ++version) {
        std::vector<std::uint8_t> body;
        if (version > 0) {
            body = {static_cast<std::uint8_t>(version), 0, 0, 0};
        }
        ASSERT_TRUE(Send(0, PacketId::RequestControllerData, body));
        const std::vector<std::uint8_t> block = OnlyReply(PacketId::RequestControllerData);
        // A client asking for more than we speak reads the block in ours.
        const fwtest::ReadController read =
            fwtest::ReadControllerBlock(block, std::min(version, rgb::kHighestProtocol));
        const rgb::ControllerInfo& c = read.info;
        SCOPED_TRACE(version);
        EXPECT_FALSE(read.failed);
        EXPECT_EQ(read.left, 0u);
        // The block's leading size counts the whole block, the size field included.
        EXPECT_EQ(read.dataSize, block.size());
        EXPECT_EQ(c.type, rgb::kDeviceTypeKeyboard);
        EXPECT_EQ(c.name, "First");
        // The vendor is in the block from version 1 on, so version 0 reads it back empty.
        EXPECT_EQ(c.vendor, version >= 1 ? "Vendor" : "");
        EXPECT_EQ(c.version, "1.05");
        EXPECT_EQ(c.location, "HID: here");
        EXPECT_EQ(c.activeMode, 1);
        ASSERT_EQ(c.modes.size(), 2u);
        EXPECT_EQ(c.modes[0].name, "Direct");
        // Brightness fields exist from version 3 on, so earlier versions read back zero and none.
        EXPECT_EQ(c.modes[0].brightnessMax, version >= 3 ? 5u : 0u);
        EXPECT_EQ(c.modes[0].brightness, version >= 3 ? std::optional<std::uint32_t>(3) : std::nullopt);
        EXPECT_EQ(c.modes[0].colourMode, rgb::ColourMode::PerLed);
        EXPECT_EQ(c.modes[1].speedMax, 5u);
        EXPECT_EQ(c.modes[1].colours, std::vector<std::uint32_t>{0x0000FF});
        ASSERT_EQ(c.zones.size(), 2u);
        EXPECT_EQ(c.zones[0].type, rgb::ZoneType::Matrix);
        EXPECT_EQ(c.zones[0].matrixHeight, 2u);
        EXPECT_EQ(c.zones[0].matrixWidth, 3u);
        EXPECT_EQ(c.zones[0].matrix, (std::vector<std::uint32_t>{0, 1, rgb::kNoLed, 2, rgb::kNoLed, 3}));
        EXPECT_EQ(c.zones[1].ledCount, 3u);
        EXPECT_TRUE(c.zones[1].matrix.empty());
        EXPECT_EQ(c.leds.size(), 7u);
        EXPECT_EQ(c.leds[6].name, "LED 6");
        EXPECT_EQ(c.colours.size(), 7u);
    }
}

TEST_F(SdkSessionTest, FramesReachTheirLeds)
{
    // Colour i is written as i + 1 in its first byte.
    const auto colours = [](std::size_t count) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < count; ++i) {
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(i + 1), 0, 0, 0});
        }
        return bytes;
    };
    // A u32 size field, left zero here, then a u16 count of 7 and seven 4-byte colours.
    std::vector<std::uint8_t> leds = {0, 0, 0, 0, 7, 0};
    const std::vector<std::uint8_t> seven = colours(7);
    leds.insert(leds.end(), seven.begin(), seven.end());
    ASSERT_TRUE(Send(0, PacketId::UpdateLeds, leds));
    // A u32 size, zone 1 as a u32, then a u16 count of 3.
    std::vector<std::uint8_t> zone = {0, 0, 0, 0, 1, 0, 0, 0, 3, 0};
    const std::vector<std::uint8_t> three = colours(3);
    zone.insert(zone.end(), three.begin(), three.end());
    ASSERT_TRUE(Send(0, PacketId::UpdateZoneLeds, zone));
    EXPECT_EQ(host.last, (std::vector<rgb::SdkColour>{1, 2, 3}));
    // LED 1 of controller 1; the colour bytes 0x11, 0x22, 0x33 are read little-endian as 0x332211.
    ASSERT_TRUE(Send(1, PacketId::UpdateSingleLed, {1, 0, 0, 0, 0x11, 0x22, 0x33, 0}));
    EXPECT_EQ(host.last, std::vector<rgb::SdkColour>{0x332211});
    ASSERT_TRUE(Send(1, PacketId::SetCustomMode, {}));
    // Zone 1 of controller 0 starts at LED 4 because zone 0 has 4 LEDs.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"colours 0 from 0: 7", "colours 0 from 4: 3", "colours 1 from 1: 1",
                                                    "custom 1"}));
    // None of these requests gets an answer.
    EXPECT_TRUE(replies.empty());
}

TEST_F(SdkSessionTest, ModesAreReadInTheAgreedVersion)
{
    for (const std::uint32_t version : {2u, 3u}) {
        ASSERT_TRUE(Negotiate(version));
        replies.clear();
        rgb::ModeInfo mode;
        mode.name = "Wave";
        mode.speed = 4;
        mode.brightness = 2;
        mode.colourMode = rgb::ColourMode::ModeSpecific;
        mode.colours = {0x00FF00};
        rgb::PacketWriter out;
        // A placeholder for the size, patched once the mode is encoded.
        out.U32(0);
        out.I32(1);
        // The mode is encoded in the version just agreed, so under version 2 no brightness travels
        // and the host sees none.
        rgb::EncodeMode(out, mode, version);
        out.PatchSize(0);
        const std::vector<std::uint8_t> body = out.Take();
        ASSERT_TRUE(Send(0, PacketId::UpdateMode, body));
        ASSERT_TRUE(Send(0, PacketId::SaveMode, body));
    }
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"mode 0 1 speed 4 brightness none", "save 0 1 speed 4 brightness none",
                                        "mode 0 1 speed 4 brightness 2", "save 0 1 speed 4 brightness 2"}));
}

TEST_F(SdkSessionTest, ProfilesAreNoneAndTheListChangeIsTold)
{
    ASSERT_TRUE(Send(0, PacketId::RequestProfileList, {}));
    // A u32 size of 6, then a u16 count of 0 profiles.
    EXPECT_EQ(OnlyReply(PacketId::RequestProfileList), (std::vector<std::uint8_t>{6, 0, 0, 0, 0, 0}));
    // A protocol 0 client does not know the notice.
    session.DeviceListChanged();
    EXPECT_TRUE(replies.empty());
    // The session starts at protocol 0 until a version is agreed.
    ASSERT_TRUE(Negotiate(4));
    replies.clear();
    session.DeviceListChanged();
    EXPECT_TRUE(OnlyReply(PacketId::DeviceListUpdated).empty());
}

TEST_F(SdkSessionTest, RequestsForWhatIsNotThereAreIgnoredWithALogLine)
{
    const struct
    {
        std::uint32_t device;
        PacketId id;
        std::vector<std::uint8_t> body;
        const char* logged;
    } cases[] = {
        {2, PacketId::RequestControllerData, {4, 0, 0, 0}, "there are 2 controllers"},
        {7, PacketId::SetCustomMode, {}, "there are 2 controllers"},
        {0, PacketId::UpdateZoneLeds, {0, 0, 0, 0, 2, 0, 0, 0, 0, 0}, "there is no zone 2"},
        {1,
         PacketId::UpdateZoneLeds,
         {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0},
         "3 colours for the 2 LEDs of zone 0"},
        {1, PacketId::UpdateLeds, {0, 0, 0, 0, 3, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, "3 colours for 2 LEDs"},
        {0, PacketId::UpdateSingleLed, {7, 0, 0, 0, 1, 2, 3, 0}, "there is no LED 7"},
        {0, PacketId::UpdateSingleLed, {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 0}, "there is no LED -1"},
        {0, PacketId::ResizeZone, {0, 0, 0, 0, 9, 0, 0, 0}, "fixed sizes"},
        {0, PacketId::LoadProfile, {'a', 0}, "keeps no profiles"},
        {0, static_cast<PacketId>(9999), {1, 2, 3}, "not spoken by this server"},
    };
    for (const auto& c : cases) {
        fwtest::CaughtLog log(core::LogCategory::Rgb);
        // Each bad request is logged but answered with true, so the connection stays open.
        EXPECT_TRUE(Send(c.device, c.id, c.body)) << c.logged;
        EXPECT_TRUE(Logged(log, c.logged)) << c.logged << ": " << AllOf(log);
    }
    // No bad request reaches the host or produces a reply.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(replies.empty());
}

TEST_F(SdkSessionTest, PacketsThatLieAboutTheirContentsCloseTheConnection)
{
    // Holds only a size, a mode index and a name, so reading the rest of the mode runs past the
    // end.
    rgb::PacketWriter truncatedMode;
    truncatedMode.U32(0);
    truncatedMode.I32(1);
    truncatedMode.Text("Wave");
    const struct
    {
        PacketId id;
        std::vector<std::uint8_t> body;
    } cases[] = {
        {PacketId::UpdateLeds, {0, 0, 0, 0, 2, 0, 1, 0, 0, 0}},           // two colours announced, one sent
        {PacketId::UpdateLeds, {0, 0, 0, 0}},                             // no count
        {PacketId::UpdateZoneLeds, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 2}}, // a colour cut short
        {PacketId::UpdateSingleLed, {0, 0, 0, 0}},                        // no colour
        {PacketId::UpdateMode, truncatedMode.Take()},                     // a mode cut short
        {PacketId::RequestProtocolVersion, {4, 0}},                       // half a version
        {PacketId::RequestControllerData, {4}},                           // a quarter of one
    };
    for (const auto& c : cases) {
        // Each case gets its own host and session, so a session closed by one case cannot affect
        // the next.
        FakeHost fresh;
        rgb::SdkSession own(
            fresh, [](std::vector<std::uint8_t>) {}, "127.0.0.1:5001");
        fwtest::CaughtLog log(core::LogCategory::Rgb);
        EXPECT_FALSE(own.Receive(rgb::MakePacket(0, c.id, c.body))) << static_cast<std::uint32_t>(c.id);
        EXPECT_TRUE(Logged(log, "the connection is closed")) << AllOf(log);
        EXPECT_TRUE(fresh.calls.empty());
    }
}

} // namespace
