#include "cli/BatchExporter.h"
#include "shared/Types.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The pages are widgets, but nothing is shown: without a platform of the
    // user's choice, run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A new image takes its resolution from the screen, and the PNG files
    // carry it; without a screen, write the common desktop's 96 dots per
    // inch, not whatever the chosen platform says.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication application(argc, argv);
    RegisterTypeAliases();
    return BatchExport::Main(QCoreApplication::arguments());
}
