/*
 * Opens the runtime, runs the form on it and returns its exit code, or 1 if none opens.
 */
#include "frmMouseOverTest.h"
#include "runtime.h"

int main(int argc, char** argv)
{
    const std::unique_ptr<mouseover::app::Runtime> runtime =
        mouseover::app::OpenRuntime(argc, argv);
    if (!runtime) {
        return 1;
    }
    mouseover::app::frmMouseOverTest form(runtime->windowSystem());
    return runtime->Run(mouseover::app::frmMouseOverTest::Description(), form);
}
