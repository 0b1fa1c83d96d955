#pragma once

#include <QApplication>

namespace testing_app {

// The one application object of a test program (offscreen under ctest). It is never destroyed: Qt's own
// statics (the default input devices that key events create) are gone by the time a static application
// would be destroyed at exit, and its destructor would crash.
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

} // namespace testing_app
