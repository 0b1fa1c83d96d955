/*
 * Tests the helpers the process scan uses to name a started program. ProgramFile resolves a path
 * through links and letter case. FindInterpreter and ScriptArgument pick a script out of an
 * interpreter's command line. The Wine helpers find the Windows program in a loader's command line
 * and map it to a Unix path under a prefix. The parsers read /proc stat, command line and
 * environment text. Each test runs a table of cases and prints the input when one fails.
 */
#include "tests/support/temp_folder.h"

#include "platform/linux/proc_process.h"
#include "platform/process_program.h"
#include "platform/program_file.h"
#include "platform/wine_paths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Links followed, parts found in other letter case when only one entry matches, the rest kept as spelled.
TEST(ProgramFileTest, ResolvesTheFileAPathNames)
{
    fwtest::TempFolder folder;
    // The expected strings use the canonical root, so links inside the temporary path do not make
    // them differ from ProgramFile's result.
    const fs::path root = fs::canonical(folder.Path());
    Touch(root / "lib" / "Game" / "run");
    fs::create_directories(root / "bin");
    fs::create_symlink(root / "lib" / "Game" / "run", root / "bin" / "run");
    fs::create_symlink("../bin/run", root / "bin" / "again");
    fs::create_symlink(root / "lib", root / "Library");
    // Two names that differ only in case make a case-insensitive match ambiguous.
    Touch(root / "twins" / "Same");
    Touch(root / "twins" / "same");
    const std::string game = (root / "lib" / "Game" / "run").string();
    struct Case
    {
        std::string path;
        std::string file;
    };
    // Both links, a linked folder with .. and ., and any case of an existing single entry all lead
    // to lib/Game/run. A relative path is only simplified and stays relative, and an empty path
    // stays empty.
    const Case cases[] = {
        {(root / "bin" / "run").string(), game},
        {(root / "bin" / "again").string(), game},
        {(root / "bin" / ".." / "Library" / "Game" / "./run").string(), game},
        {(root / "LIB" / "game" / "RUN").string(), game},
        {(root / "library" / "GAME" / "run").string(), game},
        // Two entries in other case: neither is taken.
        {(root / "twins" / "SAME").string(), (root / "twins" / "SAME").string()},
        // Found as far as it is there; the rest as spelled.
        {(root / "BIN" / "Gone" / "x").string(), (root / "bin" / "Gone" / "x").string()},
        {"relative/../dir/run", "dir/run"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ProgramFile(c.path), c.file) << c.path;
    }
}

TEST(ScriptArgumentTest, TheFirstArgumentAfterTheInterpreterAndItsOptions)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string script;
    };
    // Options that give inline code (-c, -lc, --command, -Bc, -m, -ne, --eval, -p, -r) and a lone
    // "-" name no script. The first plain argument after options is the script. "--" ends the
    // options, so "-odd.pl" is taken.
    const Case cases[] = {
        {{"/bin/sh", "/opt/game.sh", "-x"}, "/opt/game.sh"},
        {{"/bin/bash", "-e", "/opt/game.sh"}, "/opt/game.sh"},
        {{"bash", "-c", "exec game"}, ""},
        {{"bash", "-lc", "exec game"}, ""},
        {{"bash", "--command", "exec game"}, ""},
        {{"python3", "-u", "-O", "tool.py", "arg"}, "tool.py"},
        {{"python3.11", "-m", "http.server"}, ""},
        {{"python3", "-Bc", "print()"}, ""},
        {{"perl", "-w", "--", "-odd.pl"}, "-odd.pl"},
        {{"perl", "-ne", "print"}, ""},
        {{"perl5.36.0", "-x", "run.pl"}, "run.pl"},
        {{"node", "--eval", "1"}, ""},
        {{"node", "-p", "1"}, ""},
        {{"node", "--inspect", "app.js"}, "app.js"},
        {{"node", "-"}, ""},
        {{"ruby3.1", "-w", "game.rb"}, "game.rb"},
        {{"php8.2", "-r", "echo 1;"}, ""},
        {{"python3"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        // With no arguments, the interpreter is looked up as python3 so the empty case still has
        // one.
        const std::string name = c.arguments.empty() ? "python3" : fs::path(c.arguments[0]).filename().string();
        const platform::Interpreter* interpreter = platform::FindInterpreter(name);
        ASSERT_NE(interpreter, nullptr) << name;
        EXPECT_EQ(platform::ScriptArgument(*interpreter, c.arguments), c.script)
            << (c.arguments.size() > 1 ? c.arguments[1] : "");
    }
}

TEST(ScriptArgumentTest, InterpretersAreKnownByNameWithAnyVersion)
{
    for (const char* name : {"sh", "bash", "dash", "zsh", "python3", "python3.11", "python", "perl", "perl5.36.0",
                             "node", "nodejs", "ruby3.1", "lua5.4", "php8.2"}) {
        EXPECT_NE(platform::FindInterpreter(name), nullptr) << name;
    }
    // A name must be a known interpreter with at most a version added. bashful, nodes and
    // python-config do not match.
    for (const char* name : {"", "3", "shx", "bashful", "python-config", "game", "wine64-preloader", "nodes"}) {
        EXPECT_EQ(platform::FindInterpreter(name), nullptr) << name;
    }
}

TEST(WinePathsTest, TheProgramArgumentOfALoadersCommandLine)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string program;
    };
    // A lone argument may hold a whole Windows command line: it is cut after the first ".exe"
    // followed by a space, or at the closing quote. ".exe" and "my.exefile" are not programs, and
    // an .exe that is the ninth argument is not found.
    const Case cases[] = {
        {{"/usr/bin/wine64", "/home/u/Games/Run.exe", "-x"}, "/home/u/Games/Run.exe"},
        {{"C:\\Games\\Racer\\RACER.EXE"}, "C:\\Games\\Racer\\RACER.EXE"},
        {{"C:\\Program Files\\Game\\game.exe -windowed -x.exe"}, "C:\\Program Files\\Game\\game.exe"},
        {{"\"Z:\\home\\u\\My Game\\g.exe\" -w"}, "Z:\\home\\u\\My Game\\g.exe"},
        {{"wine", ".exe", "my.exefile", "real.exe"}, "real.exe"},
        {{"wine64-preloader", "wine64"}, ""},
        {{"a", "b", "c", "d", "e", "f", "g", "h", "late.exe"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::WindowsProgramArgument(c.arguments), c.program);
    }
    for (const char* loader : {"wine64-preloader", "wine-preloader", "wine", "wine64"}) {
        EXPECT_TRUE(platform::IsWineLoader(loader)) << loader;
    }
    EXPECT_FALSE(platform::IsWineLoader("wineserver"));
}

TEST(WinePathsTest, WindowsPathsLieInThePrefixOrAtTheRoot)
{
    struct Case
    {
        std::string path;
        std::optional<std::string> prefix;
        std::string folder;
        std::optional<std::string> unix;
    };
    const std::optional<std::string> none;
    // A Unix path is kept. Z: maps to the root with either slash. Other drive letters map into the
    // prefix, C: to drive_c and any other to dosdevices. A relative path joins the working folder.
    // A C: path without a prefix, a bare name without a folder, a network path and an empty path
    // give nothing.
    const Case cases[] = {
        {"/opt/Game/run.exe", none, "", "/opt/Game/run.exe"},
        {"Z:\\home\\u\\Game.exe", none, "", "/home/u/Game.exe"},
        {"z:/home/u/Game.exe", none, "", "/home/u/Game.exe"},
        {"C:\\Games\\Game.exe", "/p", "", "/p/drive_c/Games/Game.exe"},
        {"c:Game.exe", "/p", "", "/p/drive_c/Game.exe"},
        {"C:\\Games\\Game.exe", none, "/w", none},
        {"D:\\Setup.exe", "/p", "", "/p/dosdevices/d:/Setup.exe"},
        {"bin\\Game.exe", none, "/w", "/w/bin/Game.exe"},
        {"Game.exe", none, "", none},
        {"\\\\server\\share\\Game.exe", "/p", "/w", none},
        {"", "/p", "/w", none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::UnixPathOfWindowsPath(
                      c.path, [&] { return c.prefix; }, c.folder),
                  c.unix)
            << c.path;
    }
    // The file name is cut at either kind of separator.
    EXPECT_EQ(platform::WindowsFileName("C:\\Games\\Game.exe"), "Game.exe");
    EXPECT_EQ(platform::WindowsFileName("/opt/x/Game.exe"), "Game.exe");
    EXPECT_EQ(platform::WindowsFileName("Game.exe"), "Game.exe");
}

TEST(WinePathsTest, ThePrefixComesFromWineThenProtonThenHome)
{
    using Environment = std::map<std::string, std::string, std::less<>>;
    struct Case
    {
        Environment variables;
        std::optional<std::string> prefix;
    };
    // A non-empty WINEPREFIX comes first. Next comes STEAM_COMPAT_DATA_PATH with /pfx, then HOME
    // with /.wine. An empty WINEPREFIX is passed over.
    const Case cases[] = {
        {{{"WINEPREFIX", "/w"}, {"STEAM_COMPAT_DATA_PATH", "/s"}, {"HOME", "/h"}}, "/w"},
        {{{"WINEPREFIX", ""}, {"STEAM_COMPAT_DATA_PATH", "/s"}, {"HOME", "/h"}}, "/s/pfx"},
        {{{"HOME", "/h"}}, "/h/.wine"},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The transparent comparator std::less<> lets find take the string_view without building a
        // string.
        const platform::EnvironmentLookup lookup = [&](std::string_view name) -> std::optional<std::string> {
            const auto found = c.variables.find(name);
            return found == c.variables.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        EXPECT_EQ(platform::WinePrefix(lookup), c.prefix);
    }
    EXPECT_EQ(platform::WinePrefix(nullptr), std::nullopt);
}

// What /proc holds comes from other processes: names with parentheses and spaces, cut and malformed text.
TEST(ProcFilesTest, StatCommandLineAndEnvironmentAreReadWithCare)
{
    const std::string tail = " 0 0 0 0 0 0 0 0 0 0 0 20 0 1 0 4242 0 0";
    // The process name holds spaces and parentheses. The later fields still parse: the parent 12
    // and, from the tail, field 22, the start time 4242.
    const std::optional<platform::ProcStat> odd = platform::ParseProcStat("77 (a) b (c)) S 12 1 1" + tail);
    ASSERT_TRUE(odd.has_value());
    EXPECT_EQ(odd->parent, 12);
    EXPECT_EQ(odd->startTime, 4242u);
    // Too few fields, no parenthesis, a parent that is not a number or is negative, and empty text
    // are all rejected.
    for (const std::string& bad :
         {std::string("77 (a) S 12"), std::string("no parenthesis 12"), std::string("77 (a) S x 1 1") + tail,
          std::string("77 (a) S -3 1 1") + tail, std::string("")}) {
        EXPECT_FALSE(platform::ParseProcStat(bad).has_value()) << bad;
    }

    using std::string_literals::operator""s;
    // Arguments are separated by NUL bytes, and the last one ends in NUL.
    const std::string line = "wine\0C:\\a.exe\0-x\0"s;
    EXPECT_EQ(platform::SplitCommandLine(line, false, 64), (std::vector<std::string>{"wine", "C:\\a.exe", "-x"}));
    // The last argument caps how many arguments are returned.
    EXPECT_EQ(platform::SplitCommandLine(line, false, 2), (std::vector<std::string>{"wine", "C:\\a.exe"}));
    EXPECT_EQ(platform::SplitCommandLine("wine\0C:\\a.e"s, true, 64), std::vector<std::string>{"wine"})
        << "an argument cut at the cap is left out";
    // Text with no NUL is one argument, and it is kept when the truncated flag is off.
    EXPECT_EQ(platform::SplitCommandLine("one argument with spaces"s, false, 64),
              std::vector<std::string>{"one argument with spaces"});
    EXPECT_TRUE(platform::SplitCommandLine("", false, 64).empty());

    // HOMER must not match HOME. "=odd" has an empty name. WINEPREFIX is set with an empty value,
    // so it gives "" rather than nothing. A prefix such as HOM does not match.
    const std::string environment = "HOMER=x\0HOME=/h\0=odd\0WINEPREFIX=\0"s;
    EXPECT_EQ(platform::EnvironmentValue(environment, "HOME"), "/h");
    EXPECT_EQ(platform::EnvironmentValue(environment, "WINEPREFIX"), "");
    EXPECT_EQ(platform::EnvironmentValue(environment, "HOM"), std::nullopt);
    EXPECT_EQ(platform::EnvironmentValue("", "HOME"), std::nullopt);
}

} // namespace
