/*
 * Keeps each desktop text as a fixed row of translations and picks one entry by text and language.
 * A text value or a language index beyond the tables falls back to the first row or the first
 * entry, so a lookup always lands inside the arrays.
 */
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
// The whole reason with the device node goes to the log; `fenwarde-tool doctor` tells it again on demand.
constexpr Translations kAccessFix = {
    "Install the program's udev rule and plug the keyboard in again; fenwarde-tool doctor shows what is missing.",
    "请安装 udev 规则并重新插入键盘；详见 fenwarde-tool doctor。",
    "請安裝 udev 規則並重新插入鍵盤；詳見 fenwarde-tool doctor。",
    "Asenna ohjelman udev-sääntö ja liitä näppäimistö uudelleen; fenwarde-tool doctor kertoo, mitä puuttuu."};

constexpr Translations kEditDropped = {
    "The keyboard was disconnected while the window was open; the change was not made.",
    "窗口打开期间键盘已断开，更改未生效。", "視窗開啟期間鍵盤已斷開，變更未生效。",
    "Näppäimistö irrotettiin ikkunan ollessa auki; muutosta ei tehty."};

constexpr Translations kDamagedFileKept = {
    "A settings file was damaged and has been replaced by defaults. The damaged file was kept as:",
    "一个设置文件已损坏，已用默认值替换。损坏的文件已保存为：",
    "一個設定檔已損壞，已用預設值取代。損壞的檔案已保存為：",
    "Asetustiedosto oli vioittunut, ja se korvattiin oletuksilla. Vioittunut tiedosto säilytettiin nimellä:"};

// The advice names the "Simulate" word that ParseCommandLine reads, so the two strings must change
// together.
constexpr Translations kNoKeyboardAdvice = {
    "Connect the keyboard, or start \"fenwarde Simulate\" to try the program with software keyboards.",
    "请连接键盘，或运行“fenwarde Simulate”以软件键盘试用本程序。",
    "請連接鍵盤，或執行「fenwarde Simulate」以軟體鍵盤試用本程式。",
    "Liitä näppäimistö tai kokeile ohjelmaa ohjelmallisilla näppäimistöillä komennolla \"fenwarde Simulate\"."};

constexpr Translations kRgbServer = {"Lighting server for other programs (OpenRGB)",
                                     "供其他程序使用的灯光服务器 (OpenRGB)", "供其他程式使用的燈光伺服器 (OpenRGB)",
                                     "Valaistuspalvelin muille ohjelmille (OpenRGB)"};

// In the order of DesktopText.
constexpr std::array<const Translations*, 7> kTexts = {
    &kNoKeyboard, &kNotAccessible, &kAccessFix, &kEditDropped, &kDamagedFileKept, &kNoKeyboardAdvice, &kRgbServer};

} // namespace

// Copies the chosen entry into a new std::string. For example, (RgbServer, Finnish) is row 6 and
// entry 3, giving "Valaistuspalvelin muille ohjelmille (OpenRGB)".
std::string DesktopTextIn(DesktopText text, core::LanguageId language)
{
    // The enum's order has to match kTexts, because the enum's numeric value is used directly as
    // the row index.
    const auto which = static_cast<std::size_t>(text);
    // A DesktopText beyond the table, for example one cast from an arbitrary integer, reads the
    // kNoKeyboard row instead of indexing past kTexts.
    const Translations& row = *kTexts[which < kTexts.size() ? which : 0];
    const auto index = static_cast<std::size_t>(language);
    // A language index past the row gives the English entry, which is first in every row.
    return index < row.size() ? row[index] : row[0];
}

} // namespace app
