#pragma once

// Edits of the window's pages as a user makes them, as values a test's table
// can hold: one per kind of control, found by its name on its page.
#include "shell/MainWindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <functional>

namespace TestSupport {

using WindowEdit = std::function<void(MainWindow&)>;

enum class On { Covering, Canvas };

inline QWidget* PageOf(MainWindow& i_Window, On i_Page)
{
    if (i_Page == On::Covering)
        return i_Window.findChild<PAGE_COVERING_OPTION*>();
    return i_Window.findChild<PAGE_CANVAS_OPTION*>();
}

// A control of one page by its name (both pages have controls of the same names).
template <class T>
T* Control(MainWindow& i_Window, On i_Page, const char* i_Name)
{
    QWidget* page = PageOf(i_Window, i_Page);
    T* control = page ? page->findChild<T*>(QLatin1String(i_Name)) : nullptr;
    if (!control)
        qFatal("no control named %s", i_Name);
    return control;
}

// The page made current by its mode button, as the user clicks it.
inline void ShowPage(MainWindow& i_Window, On i_Page)
{
    const char* mode = i_Page == On::Covering ? "pushButtonCoveringMode" : "pushButtonCanvasMode";
    QTest::mouseClick(i_Window.findChild<QAbstractButton*>(QLatin1String(mode)), Qt::LeftButton);
}

inline WindowEdit SetSpin(On i_Page, const char* i_Name, int i_Value)
{
    return [=](MainWindow& w) { Control<QSpinBox>(w, i_Page, i_Name)->setValue(i_Value); };
}

inline WindowEdit SetSlider(On i_Page, const char* i_Name, int i_Value)
{
    return [=](MainWindow& w) { Control<QSlider>(w, i_Page, i_Name)->setValue(i_Value); };
}

inline WindowEdit SetText(On i_Page, const char* i_Name, const QString& i_Text)
{
    return [=](MainWindow& w) { Control<QLineEdit>(w, i_Page, i_Name)->setText(i_Text); };
}

// By the keyboard, as a choice the user makes (the page acts on it, not on
// an index set from code).
inline WindowEdit SetCombo(On i_Page, const char* i_Name, int i_Index)
{
    return [=](MainWindow& w) {
        auto* combo = Control<QComboBox>(w, i_Page, i_Name);
        QTest::keyClick(combo, Qt::Key_Home);
        for (int step = 0; step < i_Index; ++step)
            QTest::keyClick(combo, Qt::Key_Down);
    };
}

// As the user clicks it, on the page shown.
inline WindowEdit Click(On i_Page, const char* i_Name)
{
    return [=](MainWindow& w) {
        ShowPage(w, i_Page);
        // Near the left end, where a check box or radio button has its mark
        // (a wide one does not take a click far right of its text).
        auto* button = Control<QAbstractButton>(w, i_Page, i_Name);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                          QPoint(qMin(8, button->width() / 2), button->height() / 2));
    };
}

} // namespace TestSupport

Q_DECLARE_METATYPE(TestSupport::WindowEdit)
