#include "cli/BatchExporter.h"
#include "engine/shared/Types.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The pages are widgets, but nothing is shown: without a platform of the
    // user's choice, run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    RegisterTypeAliases();
    return BatchExport::Main(QCoreApplication::arguments());
}
