/*
 * Picks and installs Qt's own translation catalogue for the program's language, with at most one
 * installed at a time. English and any language not listed get no catalogue. The translator is
 * removed when another language is used and when this object is destroyed.
 */
#include "app/qt_translations.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace app {

std::string QtTranslationName(core::LanguageId language)
{
    switch (language) {
    case core::LanguageId::SimplifiedChinese:
        return "qtbase_zh_CN";
    case core::LanguageId::TraditionalChinese:
        return "qtbase_zh_TW";
    case core::LanguageId::Finnish:
        return "qtbase_fi";
    case core::LanguageId::English:
        break;
    }
    // An empty name means no Qt catalogue is loaded, so Qt's texts stay English.
    return {};
}

QtTranslations::~QtTranslations()
{
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
    }
}

bool QtTranslations::Use(core::LanguageId language)
{
    // Asking again for the same language returns whether a translator is in place, without loading
    // again; a failed load is not retried.
    if (used_ == language) {
        return translator_ != nullptr;
    }
    // Recorded before loading, so a failure also counts as using this language.
    used_ = language;
    if (translator_) {
        // The previous translator is removed before loading, so a failed load leaves none
        // installed.
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
    const std::string name = QtTranslationName(language);
    if (name.empty()) {
        return false;
    }
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // QTranslator::load adds the ".qm" suffix and searches Qt's translations folder.
    if (!translator->load(QString::fromStdString(name), folder)) {
        core::Log(core::LogCategory::User, "Qt's texts stay English: " + name + ".qm is not in " +
                                               folder.toStdString() + " (install qt6-translations-l10n)");
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    // The translator is kept here so it stays alive while installed.
    translator_ = std::move(translator);
    return true;
}

} // namespace app
