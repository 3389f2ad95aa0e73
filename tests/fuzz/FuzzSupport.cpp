#include "FuzzSupport.h"

#include "engine/shared/Types.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QEvent>

QApplication& FuzzApplication()
{
    static int argc = 1;
    static char name[] = "slicora-fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* app = new QApplication(argc, argv);
        RegisterTypeAliases();
        // A message box would wait for a click that never comes.
        SetPageMessageSink([](QMessageBox::Icon, const QString&) {});
        return app;
    }();
    return *application;
}

void FuzzSettle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
