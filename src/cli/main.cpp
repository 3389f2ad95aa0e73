#include "cli/BatchExporter.h"
#include "cli/QtMessageFilter.h"
#include "engine/platform/FileNameBytes.h"
#include "engine/platform/UsableProcessors.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    // Pictures and text are drawn without a screen: without a platform of the
    // user's choice, run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    UseFileNameBytesForLocalText();
    QtMessageFilter::Install();
    QGuiApplication application(argc, argv);
    SizeGlobalThreadPool();
    return BatchExport::Main(QCoreApplication::arguments());
}
