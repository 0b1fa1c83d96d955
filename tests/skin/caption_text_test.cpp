#include "skin_fixtures.h"

#include "skin/caption_text.h"

#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using namespace skin_fixtures;

bool HasInk(const QImage& image, int top, int bottom)
{
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(0, 0, 0)) {
                return true;
            }
        }
    }
    return false;
}

// A wrapped caption drawn into exactly the height it measured shows every one of its lines, also when its
// lines are set in a taller fallback face (Chinese in a Latin face) than the caption's own.
TEST(CaptionText, WrappedLinesMeasuredAsShownAreDrawn)
{
    WithApp withApp;
    const QFont font = skin::CaptionFont("Liberation Sans", {9, 0, 0});
    const struct
    {
        const char* name;
        QString text;
    } cases[] = {
        {"Latin", QString::fromUtf8("Install the program's udev rule and plug the keyboard in again; then look")},
        {"Chinese",
         QString::fromUtf8("请安装本程序的 udev 规则并重新插入键盘；fenwarde-tool doctor 会显示缺少的内容。")},
    };
    constexpr int kWidth = 372;
    for (const auto& c : cases) {
        const QSize measured = skin::MeasureCaption(font, c.text, kWidth, true);
        ASSERT_GT(measured.height(), QFontMetrics(font).height()) << c.name << ": the text wraps";
        QImage surface(kWidth, measured.height(), QImage::Format_RGB32);
        surface.fill(Qt::black);
        const skin::Rect area{0, 0, kWidth, measured.height()};
        skin::DrawCaption(surface, font, 0xFFFFFF, c.text, {area, -1, true, area});
        EXPECT_TRUE(HasInk(surface, measured.height() / 2 + 2, measured.height())) << c.name << ": the last line";
    }
}

} // namespace
