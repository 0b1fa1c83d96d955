/*
 * Tests three startup steps: how ParseCommandLine turns argument words into a CommandLine, how
 * CheckRunningCopy talks to an already running copy, and whether the version constant matches the
 * build's project version. FakeInstance stands in for the platform's SingleInstance. It returns
 * scripted answers and records each call it gets as a short name, and each message it sends, so a
 * case can compare the whole conversation in order. The parameterized cases pair argument lists
 * with the expected flags, call sequence and messages.
 */
#include "app/command_line.h"
#include "app/instance_messages.h"
#include "app/single_copy.h"
#include "app/version.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

using app::CommandLine;
using platform::InstanceClaim;
using platform::InstanceMessage;

// One parse case: the argument words and the flags they must produce, compared whole through
// CommandLine's equality.
struct WordsCase
{
    std::vector<std::string> arguments;
    CommandLine expected;
};

class CommandLineTest : public ::testing::TestWithParam<WordsCase>
{
};

TEST_P(CommandLineTest, ComparesWholeWordsCaseSensitively)
{
    EXPECT_EQ(app::ParseCommandLine(GetParam().arguments), GetParam().expected);
}

// Builds the expected flags in the order of its parameters, so each case reads as six booleans.
CommandLine Words(bool destroy, bool destroyDelete, bool hide, bool demo, bool beta, bool simulate)
{
    return CommandLine{destroy, destroyDelete, hide, demo, beta, simulate};
}

// Matching is exact: lower-case, upper-case, trailing-space and dashed forms are ignored.
// DestroyDelete counts only together with Destroy, and repeated or unknown words change nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(WordsCase{{}, Words(false, false, false, false, false, false)},
                      WordsCase{{"Hide", "Demo", "Beta", "Simulate"}, Words(false, false, true, true, true, true)},
                      WordsCase{{"demo", "HIDE", "destroy", "Demo ", "-Demo"},
                                Words(false, false, false, false, false, false)},
                      WordsCase{{"DestroyDelete"}, Words(false, false, false, false, false, false)},
                      WordsCase{{"DestroyDelete", "Destroy"}, Words(true, true, false, false, false, false)},
                      WordsCase{{"Destroy"}, Words(true, false, false, false, false, false)},
                      WordsCase{{"Destroy", "Destroy", "Unknown"}, Words(true, false, false, false, false, false)}));

// A recorded conversation with a running copy (or none).
class FakeInstance final : public platform::SingleInstance
{
public:
    // Scripted answers: the claim result, whether a running copy is found, and whether it ends
    // within the wait. Each test case sets all three.
    InstanceClaim claim = InstanceClaim::First;
    bool found = true;
    bool endsInTime = true;
    // Call names in order. Waits carry their timeout, so "Wait5000" records a 5000 ms wait.
    std::vector<std::string> calls;
    std::vector<InstanceMessage> sent;

    InstanceClaim Claim() override
    {
        calls.push_back("Claim");
        return claim;
    }
    // Listening, answering and releasing are not part of the recorded conversation.
    bool Listen(Receiver) override { return true; }
    void AnswerWith(Answerer) override {}
    bool FindRunningCopy() override
    {
        calls.push_back("Find");
        return found;
    }
    bool Send(const InstanceMessage& message) override
    {
        calls.push_back("Send");
        sent.push_back(message);
        return true;
    }
    void WaitForDelivery(int timeoutMs) override { calls.push_back("Deliver" + std::to_string(timeoutMs)); }
    bool WaitForRunningCopyToEnd(int timeoutMs) override
    {
        calls.push_back("Wait" + std::to_string(timeoutMs));
        return endsInTime;
    }
    bool TerminateRunningCopy() override
    {
        calls.push_back("Kill");
        return true;
    }
    void Release() override {}
};

// One conversation case: the words, the scripted answers, and the decision, calls and messages
// CheckRunningCopy must produce. The what field labels failures.
struct CopyCase
{
    const char* what;
    std::vector<std::string> arguments;
    InstanceClaim claim;
    bool found;
    bool endsInTime;
    app::StartDecision decision;
    std::vector<std::string> calls;
    std::vector<InstanceMessage> sent;
};

class SingleCopyTest : public ::testing::TestWithParam<CopyCase>
{
};

TEST_P(SingleCopyTest, TellsTheRunningCopyWhatTheWordsAsk)
{
    const CopyCase& c = GetParam();
    FakeInstance instance;
    instance.claim = c.claim;
    instance.found = c.found;
    instance.endsInTime = c.endsInTime;
    // Words go through the real parser, so these cases also rely on the word rules checked above.
    const auto words = app::ParseCommandLine(c.arguments);
    EXPECT_EQ(app::CheckRunningCopy(words, instance), c.decision) << c.what;
    EXPECT_EQ(instance.calls, c.calls) << c.what;
    EXPECT_EQ(instance.sent, c.sent) << c.what;
}

using app::kCloseAndDeleteCode;
using app::kCloseCode;
using app::kInstanceTag;
using app::StartDecision;
constexpr auto kFirst = InstanceClaim::First;
constexpr auto kOther = InstanceClaim::OtherRunning;
// kShow and kClose differ only in their first value, and kCloseDelete differs from kClose only in
// its code.
const InstanceMessage kShow{1137, kCloseCode, kInstanceTag};
const InstanceMessage kClose{1135, kCloseCode, kInstanceTag};
const InstanceMessage kCloseDelete{1135, kCloseAndDeleteCode, kInstanceTag};

// When the claim succeeds or is unavailable the start goes on, unless Destroy is given, which ends
// it with no further calls. When another copy runs, a plain start or DestroyDelete alone sends a
// show message and waits 200 ms for delivery. Destroy sends a close (with delete when
// DestroyDelete is also given), waits 5000 ms for the copy to end and kills it if it stays. An
// unreachable copy ends the start after Find, with nothing sent.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingleCopyTest,
    ::testing::Values(
        CopyCase{"alone", {}, kFirst, true, true, StartDecision::GoOn, {"Claim"}, {}},
        CopyCase{
            "alone, mark unavailable", {}, InstanceClaim::Unavailable, true, true, StartDecision::GoOn, {"Claim"}, {}},
        CopyCase{"Destroy alone", {"Destroy"}, kFirst, true, true, StartDecision::End, {"Claim"}, {}},
        CopyCase{"second copy shows the first",
                 {},
                 kOther,
                 true,
                 true,
                 StartDecision::End,
                 {"Claim", "Find", "Send", "Deliver200"},
                 {kShow}},
        CopyCase{"DestroyDelete alone only shows",
                 {"DestroyDelete"},
                 kOther,
                 true,
                 true,
                 StartDecision::End,
                 {"Claim", "Find", "Send", "Deliver200"},
                 {kShow}},
        CopyCase{"Destroy ends the first",
                 {"Destroy"},
                 kOther,
                 true,
                 true,
                 StartDecision::End,
                 {"Claim", "Find", "Send", "Wait5000"},
                 {kClose}},
        CopyCase{"Destroy kills a first copy that stays",
                 {"Destroy"},
                 kOther,
                 true,
                 false,
                 StartDecision::End,
                 {"Claim", "Find", "Send", "Wait5000", "Kill"},
                 {kClose}},
        CopyCase{"Destroy DestroyDelete",
                 {"Destroy", "DestroyDelete"},
                 kOther,
                 true,
                 true,
                 StartDecision::End,
                 {"Claim", "Find", "Send", "Wait5000"},
                 {kCloseDelete}},
        CopyCase{
            "first copy not reachable", {"Destroy"}, kOther, false, true, StartDecision::End, {"Claim", "Find"}, {}}));

// Reads the version from the project line of the top CMakeLists.txt under FW_SOURCE_DIR, so the
// compiled version string must equal the build's.
TEST(VersionTest, FileVersionIsTheProjectVersion)
{
    std::ifstream in(std::string(FW_SOURCE_DIR) + "/CMakeLists.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch match;
    // The capture takes only digits and dots, so the version is compared whole as text.
    ASSERT_TRUE(std::regex_search(text, match, std::regex(R"(project\(fenwarde VERSION ([0-9.]+))")));
    EXPECT_EQ(app::kFileVersion, match[1].str());
}

} // namespace
