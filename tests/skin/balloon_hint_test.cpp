#include "skin_fixtures.h"

#include "skin/balloon_hint.h"

#include <QFontMetrics>

#include <gtest/gtest.h>
#include <string>

namespace {

// A profile, macro or file name may hold anything; the balloon shows every character of it and never reads it
// as markup (rich text would draw "<b>x</b>" as a bold "x" only as wide as one letter).
TEST(BalloonHintTest, ShowsNamesAsPlainText)
{
    skin_fixtures::App();
    for (const std::string name : {"<b>x</b>", "<img src=\"/etc/passwd\">", "a &amp; b", "PROFILE 1"}) {
        SCOPED_TRACE(name);
        skin::BalloonHint hint;
        hint.ShowAt(QPoint(10, 10), skin::BalloonPosition::RightDown, name);
        EXPECT_EQ(hint.text().toStdString(), name);
        const int plainWidth = QFontMetrics(hint.font()).horizontalAdvance(QString::fromStdString(name));
        EXPECT_GE(hint.sizeHint().width(), plainWidth);
        hint.Cancel();
    }
}

} // namespace
