/*
 * Sets up the process, reads the command line, then shows the main window and runs the event loop,
 * whose exit code becomes the program's. The order matters: the version must be set before the
 * parser can print it, and the files named are opened only once the loop runs.
 */
#include "engine/platform/NamedMutex.h"
#include "engine/platform/FileNameBytes.h"
#include "engine/platform/UsableProcessors.h"
#include "engine/shared/Types.h"
#include "shell/MainWindow.h"

#include "BuildSettings.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv)
{
    UseFileNameBytesForLocalText();
    QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(SLICORA_VERSION_TEXT));
    RegisterTypeAliases();
    SizeGlobalThreadPool();

    // Qt has taken its own arguments (-style, ...) out of the list already.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Opens each FILE by its content: a saved configuration is loaded first, then a "
                       "picture into the page shown. One of each is opened."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A configuration, a picture or a video."),
                                 QStringLiteral("[FILE...]"));
    // Ends the process here for the help and version options and for an unknown option, so no
    // window is built then.
    parser.process(application);
    const QStringList files = parser.positionalArguments();

    int exitCode = 0;
    {
        // The inner block destroys the window while the application object still exists, which
        // widgets need.
        MainWindow window;
        CreateInstanceNamedMutex("NVSlicoraMutex");
        window.show();
        // From the event loop, as the menus open files, once the window is up.
        QMetaObject::invokeMethod(
            &window, [&window, files] { window.OpenFiles(files); }, Qt::QueuedConnection);
        exitCode = application.exec();
    }
    return exitCode;
}
