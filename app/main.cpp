#include "app/frmMouseOverTest.h"
#include "mouseover/platform/platform.h"

int main(int argc, char** argv)
{
    const std::unique_ptr<mouseover::platform::Runtime> runtime =
        mouseover::platform::OpenRuntime(argc, argv);
    if (!runtime) {
        return 1;
    }
    mouseover::app::frmMouseOverTest form(*runtime);
    return runtime->Run(mouseover::app::frmMouseOverTest::Description(), form);
}
