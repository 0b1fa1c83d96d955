#include "app/desktop_texts.h"

#include <array>
#include <cstddef>

namespace app {

namespace {

// In the order of core::LanguageId: English, Simplified Chinese, Traditional Chinese, Finnish.
using Translations = std::array<const char*, core::kLanguageCount>;

constexpr Translations kNoKeyboard = {"No keyboard is connected", "未连接键盘", "未連接鍵盤",
                                      "Näppäimistöä ei ole liitetty"};
constexpr Translations kNotAccessible = {"The keyboard cannot be opened", "无法打开键盘", "無法開啟鍵盤",
                                         "Näppäimistöä ei voi avata"};

} // namespace

std::string DesktopTextIn(DesktopText text, core::LanguageId language)
{
    const Translations& row = text == DesktopText::NoKeyboard ? kNoKeyboard : kNotAccessible;
    const auto index = static_cast<std::size_t>(language);
    return index < row.size() ? row[index] : row[0];
}

} // namespace app
