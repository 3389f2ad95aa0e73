#include "engine/platform/NamedMutex.h"
#include "engine/shared/Types.h"
#include "shell/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    RegisterTypeAliases();

    int exitCode = 0;
    {
        MainWindow window;
        CreateInstanceNamedMutex("NVSlicoraMutex");
        window.show();
        exitCode = application.exec();
    }
    return exitCode;
}
