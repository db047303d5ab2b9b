#include "app/velum.h"
#include "app/cmdline.h"

int main(int argc, char** argv) {
    int status = 0;
    if (handleCommandLine(argc, argv, status))
        return status;
    TMyApp myApp;
    myApp.run();
    delete MyShellData;
    MyShellData = nullptr;
    return 0;
}
