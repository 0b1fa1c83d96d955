#pragma once

#include "app/element_table.h"
#include "app/model_registry.h"
#include "skin/skin.h"

#include <QWidget>

#include <array>
#include <functional>
#include <string>

namespace app {

// The main window's four page tabs ("Page1".."Page4"): one per page of the current model, plus one for light
// sync when the model takes part; a tab the model does not use stays hidden and out of reach.
class PageTabs
{
public:
    static constexpr int kTabCount = 4;
    using TextLookup = std::function<std::string(int row)>;

    PageTabs(QWidget& window, const ModelRegistry& models, TextLookup text);

    // After the skin is built: the tabs form one group and start hidden. Null: no skin.
    void Bind(skin::TSkin* skin);
    // Clicking a visible tab shows its page.
    void AddHandlers(ElementTable& table);
    // The tabs of the current model.
    void Rebuild();
    // Shows the page (-1: the one the model asked for, else its current one) and checks its tab.
    void Show(int index);
    void ApplyTexts();
    static std::string TabName(int index);

private:
    // The caption row of the current model's page, -1 when it has none.
    int PageRow(int index, bool caption) const;

    QWidget& window_;
    const ModelRegistry& models_;
    TextLookup text_;
    skin::TSkin* skin_ = nullptr;
    std::array<skin::TSkinButton*, kTabCount> tabs_{};
};

} // namespace app
