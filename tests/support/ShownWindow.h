#pragma once

// A main window shown and active, so that its shortcuts answer keys, with a
// folder of its own for the files a test gives it.
#include "shell/MainWindow.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

namespace TestSupport {

struct ShownWindow
{
    QTemporaryDir dir;
    MainWindow window;
    PAGE_COVERING_OPTION* covering = window.findChild<PAGE_COVERING_OPTION*>();
    PAGE_CANVAS_OPTION* canvas = window.findChild<PAGE_CANVAS_OPTION*>();

    bool show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    // A pattern picture of that size saved in the folder.
    QString picture(const QString& i_Name, int i_Width = 64, int i_Height = 36)
    {
        return SaveImage(dir.path(), i_Name, MakePatternImage(i_Width, i_Height));
    }
};

} // namespace TestSupport
