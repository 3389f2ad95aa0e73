#pragma once

#include "pages/covering/PageCoveringOption.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QVBoxLayout>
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
// The page sits in a host widget that carries the program's style sheet, as
// in the main window.
struct Page
{
    QTemporaryDir dir;
    QWidget host;
    PAGE_COVERING_OPTION page{&host};
    QString picturePath;

    explicit Page(const QSize& i_Picture = QSize(), const QImage& i_Image = QImage())
    {
        QFile styleSheet(QStringLiteral(":/style sheet/StyleSheet_Windows.css"));
        if (styleSheet.open(QIODevice::ReadOnly | QIODevice::Text))
            host.setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&page);
        host.resize(1183, 830);
        host.show();
        if (!QTest::qWaitForWindowExposed(&host))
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
    // Near the left edge: a radio button or check box only takes clicks on
    // its indicator and text, not on the rest of its stretched width.
    void click(const char* i_Name)
    {
        auto* button = control<QAbstractButton>(i_Name);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                          QPoint(qMin(8, button->width() / 2), button->height() / 2));
    }

    void setValue(const char* i_Name, int i_Value) { control<QSpinBox>(i_Name)->setValue(i_Value); }
    int value(const char* i_Name) { return control<QSpinBox>(i_Name)->value(); }
    bool enabled(const char* i_Name) { return control<QWidget>(i_Name)->isEnabled(); }
    QString text(const char* i_Name) { return control<QLabel>(i_Name)->text(); }
};

// A record as text, for failure messages.
inline QString Describe(const s_imgSizePosOnScreen& r)
{
    return QStringLiteral("out (%1, %2)-(%3, %4) img (%5, %6)-(%7, %8) size %9 x %10")
        .arg(r.outX1).arg(r.outY1).arg(r.outX2).arg(r.outY2)
        .arg(r.imgX1).arg(r.imgY1).arg(r.imgX2).arg(r.imgY2)
        .arg(r.outWidth).arg(r.outHeight);
}

// A picture saved as a file, with the path returned.
inline QString SavePicture(const QTemporaryDir& i_Dir, const QString& i_Name, const QImage& i_Image)
{
    return TestSupport::SaveImage(i_Dir.path(), i_Name, i_Image);
}

} // namespace CoveringFixture
