/*
 * Fills the language menu and switches the window's language. BuildLanguageMenu adds one item per
 * offered language that has a built-in table. For each language it records which of the table's
 * font rows is installed (fontRows_), or, when neither row nor the fallback face is installed, a
 * charset (charsets_). LanguageFace reads fontRows_ back and uses kFallbackFace for any language
 * without a recorded row. ChooseLanguage runs ApplyFonts, which pushes the face and charset to the
 * window, menus, skins and pages, and then ApplyTexts, which rewrites the captions and tray texts.
 */
#include "app/desktop_texts.h"
#include "app/main_window.h"
#include "core/text_rows.h"
#include "skin/skinned_menu.h"

#include <QFontDatabase>

namespace app {

namespace {

constexpr const char* kFallbackFace = "Arial Unicode MS";
// Character sets of the Chinese tables, used only when no font of the language is installed.
constexpr std::uint8_t kGb2312Charset = 134;
constexpr std::uint8_t kBig5Charset = 136;
constexpr std::uint8_t kDefaultCharset = 1;

// Case-insensitive lookup among the installed families; an empty name never counts as installed.
bool IsInstalled(const std::string& face)
{
    return !face.empty() && QFontDatabase::families().contains(QString::fromStdString(face), Qt::CaseInsensitive);
}

// Only the two Chinese languages get their own charset; every other language gets kDefaultCharset.
std::uint8_t TableCharset(core::LanguageId id)
{
    switch (id) {
    case core::LanguageId::SimplifiedChinese:
        return kGb2312Charset;
    case core::LanguageId::TraditionalChinese:
        return kBig5Charset;
    default:
        return kDefaultCharset;
    }
}

} // namespace

void TForm1::BuildLanguageMenu()
{
    languageMenu_->clear();
    for (const core::LanguageId id : core::Languages::OfferedLanguages()) {
        const core::LanguageTable* table = core::BuiltInTable(id);
        if (table == nullptr) {
            continue;
        }
        // The language id indexes fontRows_ and charsets_ directly.
        const auto index = static_cast<std::size_t>(id);
        QAction* item =
            WindowServices::AddMenuItem(*languageMenu_, table->Row(core::kRowMenuName), static_cast<int>(id));
        // The first installed of the table's two font rows wins. If neither is installed but the
        // fallback face is, nothing is recorded and LanguageFace returns the fallback face.
        if (IsInstalled(table->Row(core::kRowFont))) {
            fontRows_[index] = core::kRowFont;
        } else if (IsInstalled(table->Row(core::kRowSecondFont))) {
            fontRows_[index] = core::kRowSecondFont;
        } else if (!IsInstalled(kFallbackFace)) {
            charsets_[index] = TableCharset(id);
        }
        // Every language's name is written in that language's own face; the menu's font gives the size.
        if (const std::string face = LanguageFace(id, *table); !face.empty()) {
            QFont itemFont;
            itemFont.setFamily(QString::fromStdString(face));
            item->setFont(itemFont);
        }
    }
}

// Any row other than the two font rows, including one never set, yields kFallbackFace.
std::string TForm1::LanguageFace(core::LanguageId id, const core::LanguageTable& table) const
{
    const int row = fontRows_[static_cast<std::size_t>(id)];
    return row == core::kRowFont || row == core::kRowSecondFont ? table.Row(row) : kFallbackFace;
}

void TForm1::ChooseLanguage(int setting)
{
    // Nothing is redone when the setting does not change the language.
    if (languages_.ChooseLanguage(setting) == core::Languages::Change::None) {
        return;
    }
    // Fonts are applied before texts. tabs_.Show(-1) follows, and then the listener, if one is
    // set, is told.
    ApplyFonts();
    ApplyTexts();
    tabs_.Show(-1);
    if (onLanguageChanged) {
        onLanguageChanged();
    }
}

void TForm1::ApplyFonts()
{
    const core::LanguageTable* table = languages_.CurrentTable();
    if (IsTerminating() || table == nullptr) {
        return;
    }
    // With no current language, English's index is used to pick the charset.
    const core::LanguageId language = languages_.CurrentLanguage().value_or(core::LanguageId::English);
    const auto index = static_cast<std::size_t>(language);
    const std::string face = LanguageFace(language, *table);
    if (face.empty()) {
        return;
    }
    fontFace_ = face;
    skin::SetMenuFontFace(QString::fromStdString(face));
    charset_ = charsets_[index];
    QFont windowFont = font();
    // Only the family is replaced, so the window font's size and other settings stay; antialiasing
    // is then preferred.
    if (windowFont.family() != QString::fromStdString(face)) {
        windowFont.setFamily(QString::fromStdString(face));
    }
    windowFont.setStyleStrategy(QFont::PreferAntialias);
    setFont(windowFont);
    // The face and charset go to the skin defaults, to the main skin if it exists, and to every
    // model's pages.
    skin::SetSkinFontDefaults(face, charset_);
    if (mainSkin_) {
        mainSkin_->SetSkinFont(face, charset_, true);
    }
    models_.ForEach([&](int, device::TClassDevice& model) { model.SetPagesFont(face, charset_); });
}

void TForm1::ApplyTexts()
{
    // Each lookup without a current language uses English.
    qtTranslations_.Use(languages_.CurrentLanguage().value_or(core::LanguageId::English));
    tray_.SetTexts(QString::fromStdString(GetText(core::kTextConfig)),
                   QString::fromStdString(GetText(core::kTextCheckUpdate)),
                   QString::fromStdString(GetText(core::kTextExit)));
    tray_.SetRgbServerText(QString::fromStdString(
        DesktopTextIn(DesktopText::RgbServer, languages_.CurrentLanguage().value_or(core::LanguageId::English))));
    RefreshTrayHint();
    profiles_.Refresh();
    // The web address is reset to the constant on every call and then shown as the "Web" caption.
    webAddress_ = kWebAddress;
    // Skin captions, tab texts and header texts are rewritten only while a main skin exists. The
    // page host and the models are updated either way.
    if (mainSkin_) {
        skin::TSkin& skin = *mainSkin_;
        skin.SetCaption("Language", GetText(core::kRowMenuName));
        skin.SetCaption("Profile Management", GetText(core::kTextProfileManagement));
        tabs_.ApplyTexts();
        struct Caption
        {
            const char* element;
            int row;
        };
        for (const Caption c :
             {Caption{"Ok", core::kTextOk}, Caption{"Apply", core::kTextApply}, Caption{"Cancel", core::kTextCancel},
              Caption{"Reset", core::kTextReset}, Caption{"Import", core::kTextImport},
              Caption{"Export", core::kTextExport}, Caption{"Light Sync", core::kTextLightSync},
              Caption{"RESET DEFAULT", core::kTextResetDefault}}) {
            skin.SetCaption(c.element, GetText(c.row));
        }
        skin.SetCaption("Web", webAddress_);
        header_.ApplyTexts();
    }
    pageHost_.ApplyTexts();
    models_.ForEach([](int, device::TClassDevice& model) { model.ApplyLanguage(); });
}

} // namespace app
