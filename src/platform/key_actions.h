#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a key that launches a program does on the desktop.
class ProgramLauncher
{
public:
    virtual ~ProgramLauncher() = default;
    // Starts an executable detached, without a shell, with exactly this path and no arguments; anything else
    // (a document, a folder, an address) opens with the desktop's default handler. False when nothing started.
    virtual bool Launch(const std::string& path) = 0;
};

// What a key that types a text does on the desktop.
class TextTypist
{
public:
    virtual ~TextTypist() = default;
    // Types the text (UTF-8) into the window that has the keyboard focus; false when nothing was typed.
    virtual bool Type(std::string_view text) = 0;
};

// Records what would have been launched, for tests; answers as told.
class RecordingLauncher final : public ProgramLauncher
{
public:
    bool Launch(const std::string& path) override
    {
        launched.push_back(path);
        return answer;
    }
    std::vector<std::string> launched;
    bool answer = true;
};

// Records what would have been typed, for tests; answers as told.
class RecordingTypist final : public TextTypist
{
public:
    bool Type(std::string_view text) override
    {
        typed.emplace_back(text);
        return answer;
    }
    std::vector<std::string> typed;
    bool answer = true;
};

} // namespace platform
