#include "app/frmMouseOverTest.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    const std::unique_ptr<platform::Runtime> runtime = platform::OpenRuntime(argc, argv);
    if (!runtime) {
        return 1;
    }
    app::frmMouseOverTest form(*runtime);
    return runtime->Run(app::frmMouseOverTest::Description(), form);
}
