#include "app/file_filters.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// What each kind of file dialog offers: the first choice by the default extension, further choices by their own
// patterns; the program chooser offers Windows programs apart.
TEST(FileDialogFiltersTest, EachPairOfTheFilterIsAChoice)
{
    struct Case
    {
        std::string filter;
        std::string extension;
        std::vector<std::string> choices;
    };
    const Case cases[] = {
        {"Profile|*.NFW", ".NFW", {"Profile (*.NFW)"}},
        {"Hex file|VQ47*.hex", ".hex", {"Hex file (*.hex)"}},
        {"Programs|*|EXE|*.exe", "", {"Programs (*)", "EXE (*.exe)"}},
        {"All|*|Pictures|*.bmp;*.jpg|Odd", "", {"All (*)", "Pictures (*.bmp *.jpg)"}},
        {"", "", {" (*)"}},
    };
    for (const Case& c : cases) {
        app::FileRequest request;
        request.filter = c.filter;
        request.defaultExtension = c.extension;
        EXPECT_EQ(app::FileDialogFilters(request), c.choices) << c.filter;
    }
}

} // namespace
