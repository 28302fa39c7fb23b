/*
 * Opens the desktop before the tests run and closes the runtime while that desktop still stands;
 * merely listing tests needs neither.
 */
#include <gtest/gtest.h>

#include "support/gui_session.h"
#include "wayland/desktop.h"
#include "x11/x_client.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    mouseover::x11_testing::XClient::InitThreads();
    const auto desktop = mouseover::qt_testing::Desktop::Open();

    const int result = RUN_ALL_TESTS();
    mouseover::qt_testing::CloseRuntime();
    return result;
}
