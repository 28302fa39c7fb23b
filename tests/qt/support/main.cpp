/*
 * Runs the tests on one desktop, which stays open until the runtime is closed; merely listing the
 * tests returns before a desktop is opened.
 */
#include <gtest/gtest.h>

#include "desktops/desktop.h"
#include "desktops/matrix.h"
#include "desktops/x_client.h"
#include "support/gui_session.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    mouseover::desktops::KeepToThisDesktop(argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    mouseover::x11_testing::XClient::InitThreads();
    const auto desktop = mouseover::qt_testing::Desktop::Open();

    const int result = RUN_ALL_TESTS();
    mouseover::qt_testing::CloseRuntime();
    return result;
}
