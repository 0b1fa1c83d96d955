#pragma once

#include <QApplication>

namespace testing_app {

// The one application object of a test program (offscreen under ctest).
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

} // namespace testing_app
