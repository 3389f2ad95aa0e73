#pragma once

#include "covering/PageCoveringOption.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QObject>
#include <QTemporaryDir>
#include <QtTest>

// Helpers shared by the covering page's tests.
namespace CoveringFixture {

// A control of the page's form by its object name; fails the test if absent.
template <class T>
T* Control(QObject* i_Page, const char* i_Name)
{
    T* control = i_Page->findChild<T*>(QLatin1String(i_Name));
    if (!control)
        qFatal("no control named %s", i_Name);
    return control;
}

// A page shown on its own, large enough for a normal preview, loaded with a
// pattern picture of the given size saved into the test's own folder.
struct Page
{
    QTemporaryDir dir;
    PAGE_COVERING_OPTION page;
    QString picturePath;

    explicit Page(const QSize& i_Picture = QSize(), const QImage& i_Image = QImage())
        : page(nullptr)
    {
        page.resize(1183, 830);
        page.show();
        if (!QTest::qWaitForWindowExposed(&page))
            qFatal("page not exposed");
        if (!i_Image.isNull() || i_Picture.isValid()) {
            const QImage image = i_Image.isNull()
                ? TestSupport::MakePatternImage(i_Picture.width(), i_Picture.height())
                : i_Image;
            picturePath = TestSupport::SaveImage(dir.path(), QStringLiteral("picture.png"), image);
            if (!page.loadImage(picturePath))
                qFatal("picture not loaded");
        }
    }

    template <class T>
    T* control(const char* i_Name) { return Control<T>(&page, i_Name); }

    // Clicks a button as the user would (radio buttons, "All", the lock).
    void click(const char* i_Name)
    {
        QTest::mouseClick(control<QAbstractButton>(i_Name), Qt::LeftButton);
    }

    void setValue(const char* i_Name, int i_Value) { control<QSpinBox>(i_Name)->setValue(i_Value); }
    int value(const char* i_Name) { return control<QSpinBox>(i_Name)->value(); }
    bool enabled(const char* i_Name) { return control<QWidget>(i_Name)->isEnabled(); }
    QString text(const char* i_Name) { return control<QLabel>(i_Name)->text(); }
};

// A picture saved as a file, with the path returned.
inline QString SavePicture(const QTemporaryDir& i_Dir, const QString& i_Name, const QImage& i_Image)
{
    return TestSupport::SaveImage(i_Dir.path(), i_Name, i_Image);
}

} // namespace CoveringFixture
