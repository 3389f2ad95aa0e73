// "About NV Slicora...".
#include "shell/MainWindow.h"

void MainWindow::on_actionAbout_NV_Slicora_triggered()
{
    // Not yet built.
}
