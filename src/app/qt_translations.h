#pragma once

// Qt's own texts (the file dialogs' buttons, columns and messages) in the program's language, from the Qt
// translations installed on the system (Debian's qt6-translations-l10n). English needs none; a language whose
// file is missing stays English there, which the log tells once.

#include "core/language.h"

#include <QTranslator>

#include <memory>
#include <optional>
#include <string>

namespace app {

// "qtbase_fi", "qtbase_zh_CN", "qtbase_zh_TW"; empty for English.
std::string QtTranslationName(core::LanguageId language);

class QtTranslations
{
public:
    QtTranslations() = default;
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // Puts Qt's texts in this language (taking the last one away); true when a translation is in use.
    bool Use(core::LanguageId language);

private:
    std::unique_ptr<QTranslator> translator_;
    std::optional<core::LanguageId> used_;
};

} // namespace app
