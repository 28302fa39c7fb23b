#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/gui_session.h"
#include "support/private_xvfb.h"
#include "support/x_client.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    qt_testing::XClient::InitThreads();
    qt_testing::PrivateXvfb xvfb;
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    std::string runtimeDir =
        (std::filesystem::temp_directory_path() / "mouseover-qt-XXXXXX").string();
    if (mkdtemp(runtimeDir.data()) != nullptr) setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);

    const int result = RUN_ALL_TESTS();
    qt_testing::CloseRuntime();
    std::filesystem::remove_all(runtimeDir);
    return result;
}
