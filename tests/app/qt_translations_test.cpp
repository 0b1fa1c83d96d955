// Qt's own texts follow the program's language: the file dialogs' words come from Qt's installed translations.
#include "tests/app/test_application.h"

#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>

#include <gtest/gtest.h>

namespace {

using core::LanguageId;

// QCoreApplication::translate looks the text up in the installed translators and returns the
// source text "Open" when none translates it.
QString FileDialogTitle()
{
    return QCoreApplication::translate("QFileDialog", "Open");
}

TEST(QtTranslations, TheFileDialogsWordsFollowTheLanguageAndGoBackToEnglish)
{
    testing_app::EnsureApplication();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Skips instead of failing when Qt's qtbase catalogues are absent.
    if (!QFile::exists(folder + "/qtbase_fi.qm") || !QFile::exists(folder + "/qtbase_zh_CN.qm")) {
        GTEST_SKIP() << "Qt's translations are not installed in " << folder.toStdString();
    }
    app::QtTranslations translations;
    // English loads nothing, so Use returns false. It still restores "Open" after another
    // language, as the final check shows.
    EXPECT_FALSE(translations.Use(LanguageId::English));
    EXPECT_EQ(FileDialogTitle(), "Open");
    ASSERT_TRUE(translations.Use(LanguageId::Finnish));
    const QString finnish = FileDialogTitle();
    EXPECT_NE(finnish, "Open");
    ASSERT_TRUE(translations.Use(LanguageId::SimplifiedChinese));
    EXPECT_NE(FileDialogTitle(), "Open");
    // Differing from the Finnish text shows that switching languages removed the earlier
    // translator rather than stacking on it.
    EXPECT_NE(FileDialogTitle(), finnish) << "the Finnish translation was not taken away";
    EXPECT_FALSE(translations.Use(LanguageId::English));
    EXPECT_EQ(FileDialogTitle(), "Open");
}

} // namespace
