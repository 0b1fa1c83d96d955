#pragma once

// Helpers shared by the skin tests: an application for the widgets, a desktop that the tests steer and
// watch, and skins written into a scratch folder from pictures of one colour per state.

#include "../core/picture_fixtures.h"

#include "core/bitmap24.h"
#include "core/bmp_file.h"
#include "skin/skin.h"
#include "skin/skin_desktop.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace skin_fixtures {

namespace fs = std::filesystem;

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "skin_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct Balloon
{
    QPoint anchor;
    skin::BalloonPosition position;
    std::string header;
};

// A desktop whose pointer, buttons, keys, screen and foreground window the test sets, and which records
// cursors, balloons and moved-window notices.
class FakeDesktop final : public skin::SkinDesktop
{
public:
    FakeDesktop() { skin::SetDesktop(this); }
    ~FakeDesktop() override { skin::SetDesktop(nullptr); }

    QPoint CursorPos() const override { return cursor; }
    bool IsPrimaryButtonDown() const override { return buttonDown; }
    bool IsControlDown() const override { return controlDown; }
    QRect PrimaryScreen() const override { return screen; }
    QImage GrabScreen(const QRect& area) const override
    {
        QImage image(area.size(), QImage::Format_RGB32);
        image.fill(screenColour);
        return image;
    }
    QWidget* WidgetAt(QPoint) const override { return widgetUnderCursor; }
    bool IsForeground(const QWidget*) const override { return foreground; }
    void SetHandCursor(bool hand) override { handCursor = hand; }
    void ShowBalloon(QPoint anchor, skin::BalloonPosition position, const std::string& header) override
    {
        balloons.push_back({anchor, position, header});
        balloonShowing = true;
    }
    void CancelBalloon() override { balloonShowing = false; }
    bool IsBalloonShowing() const override { return balloonShowing; }
    void PostSkinMoved(QWidget*) override { ++skinMovedNotices; }

    QPoint cursor;
    bool buttonDown = false;
    bool controlDown = false;
    QRect screen{0, 0, 1280, 1024};
    // What the screen shows everywhere.
    QColor screenColour{Qt::black};
    QWidget* widgetUnderCursor = nullptr;
    bool foreground = true;
    bool handCursor = false;
    std::vector<Balloon> balloons;
    bool balloonShowing = false;
    int skinMovedNotices = 0;
};

// One colour per state picture, so that the surface tells which look an element shows.
constexpr core::Colour kNormal = 0x00302010;
constexpr core::Colour kOver = 0x00403020;
constexpr core::Colour kDown = 0x00504030;
constexpr core::Colour kDisable = 0x00605040;
constexpr core::Colour kHide = 0x00706050;

inline core::Bitmap24 Plain(int width, int height, core::Colour colour)
{
    core::Bitmap24 bitmap = *core::Bitmap24::Create(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bitmap.SetPixel(x, y, colour);
        }
    }
    return bitmap;
}

// A skin description with its pictures: the SCREEN keys name "<key>.bmp" for every picture given.
struct SkinDraft
{
    int width = 200;
    int height = 150;
    std::map<std::string, core::Bitmap24> pictures; // by SCREEN key
    std::vector<std::string> screenLines;           // extra SCREEN lines ("OffsetX=3", "Mask=mask.bmp")
    std::vector<std::string> elements;              // BUTTONPOS values in order
};

// The usual state pictures, each of one colour.
inline SkinDraft StandardSkin(int width = 200, int height = 150)
{
    SkinDraft draft;
    draft.width = width;
    draft.height = height;
    draft.pictures.emplace("Normal", Plain(width, height, kNormal));
    draft.pictures.emplace("Over", Plain(width, height, kOver));
    draft.pictures.emplace("Down", Plain(width, height, kDown));
    draft.pictures.emplace("Disable", Plain(width, height, kDisable));
    draft.pictures.emplace("Hide", Plain(width, height, kHide));
    return draft;
}

inline void WriteSkin(const fs::path& folder, const std::string& fileName, const SkinDraft& draft)
{
    const fs::path description = folder / fileName;
    fs::create_directories(description.parent_path());
    std::string text = "[SCREEN]\n";
    for (const auto& [key, picture] : draft.pictures) {
        const std::string file = key + ".bmp";
        text += key + "=" + file + "\n";
        EXPECT_TRUE(core::WriteBmp24(description.parent_path() / file, picture));
    }
    for (const std::string& line : draft.screenLines) {
        text += line + "\n";
    }
    text += "[BUTTONPOS]\n";
    for (std::size_t i = 0; i < draft.elements.size(); ++i) {
        text += "b" + std::to_string(i) + "=" + draft.elements[i] + "\n";
    }
    EXPECT_TRUE(fixtures::WriteBytes(description, std::vector<std::uint8_t>(text.begin(), text.end())));
}

// Makes sure the application exists before any widget of a fixture is made.
struct WithApp
{
    WithApp() { App(); }
};

// The usual start of a skin test: an owner window and a fake desktop.
class SkinTest : public testing::Test
{
protected:
    std::unique_ptr<skin::TSkin> Load(const SkinDraft& draft, skin::SkinHandler handler = {})
    {
        WriteSkin(folder.Path(), "skin_test.ini", draft);
        return skin::TSkin::CreateSkin(folder.Path(), "skin_test.ini", &owner, std::move(handler), 0, 0);
    }

    // A handler that records the names of the clicked elements ("" after a band selection).
    skin::SkinHandler Recorder()
    {
        return [this](skin::TSkin&, skin::TSkinButton* element) {
            notices.push_back(element != nullptr ? element->Name() : std::string());
        };
    }

    core::Colour SurfaceAt(const skin::TSkin& skin, int x, int y) const
    {
        return skin.Canvas().Surface().PixelAt(x, y);
    }

    WithApp withApp;
    fixtures::ScratchFolder folder;
    QWidget owner;
    FakeDesktop desktop;
    std::vector<std::string> notices;
};

} // namespace skin_fixtures
