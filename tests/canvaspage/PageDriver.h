#pragma once

// Drives a canvas page the way a user does, for the canvas page's tests.

#include "canvas_items/ClassNvOutputSettingsWidget.h"
#include "canvas_items/ClassNvPushOutputButton.h"
#include "canvas_items/ClassSourceItem.h"
#include "pages/canvas/PageCanvasOption.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QGraphicsView>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace CanvasTest {

// Page is the canvas page or a test's subclass of it.
template <class Page>
class BasicPageDriver
{
public:
    BasicPageDriver()
    {
        page.resize(1272, 768);
        page.show();
    }

    bool exposed() { return QTest::qWaitForWindowExposed(&page); }

    template <class T>
    T* child(const char* i_Name) const
    {
        T* found = page.template findChild<T*>(QLatin1String(i_Name));
        if (!found)
            qWarning("no child %s", i_Name);
        return found;
    }

    QString savePicture(const QString& i_Name, const QImage& i_Image)
    {
        return TestSupport::SaveImage(dir.path(), i_Name, i_Image);
    }

    // Loads a pattern picture of the given size through the page.
    bool loadPicture(int i_Width = 1920, int i_Height = 1080, const QString& i_Name = QStringLiteral("wall.png"))
    {
        picture = TestSupport::MakePatternImage(i_Width, i_Height);
        return page.LoadSourceImage(savePicture(i_Name, picture));
    }

    // Radio buttons and check boxes only take clicks on their indicator and
    // text, so those are clicked near their left end.
    // A shown page with a pattern picture and i_Outputs outputs added.
    bool start(int i_Width, int i_Height, int i_Outputs = 0)
    {
        if (!exposed() || !loadPicture(i_Width, i_Height))
            return false;
        addOutputs(i_Outputs);
        return page.GetOutputCount() == i_Outputs;
    }

    void click(const char* i_Button)
    {
        QAbstractButton* button = child<QAbstractButton>(i_Button);
        QPoint at = button->rect().center();
        if (qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button))
            at.setX(qMin(8, at.x()));
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
    }

    void typeLabel(const QString& i_Text)
    {
        QLineEdit* edit = child<QLineEdit>("lineEditOutputLabel");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, i_Text);
    }

    void add(const QString& i_Label)
    {
        typeLabel(i_Label);
        click("pushButtonAddOutput");
    }

    void addOutputs(int i_Count)
    {
        for (int i = 0; i < i_Count; ++i)
            click("pushButtonAddOutput");
    }

    // The output buttons in list order.
    QList<CLASS_NV_PUSH_OUTPUT_BUTTON*> buttons() const
    {
        QList<CLASS_NV_PUSH_OUTPUT_BUTTON*> result;
        QLayout* list = child<QLayout>("LayoutVBoxOutputButtons");
        for (int i = 0; i < list->count(); ++i) {
            if (auto* button = qobject_cast<CLASS_NV_PUSH_OUTPUT_BUTTON*>(list->itemAt(i)->widget()))
                result.append(button);
        }
        return result;
    }

    CLASS_NV_OUTPUT_SETTINGS_WIDGET* settings(int i_Index) const
    {
        return qobject_cast<CLASS_NV_OUTPUT_SETTINGS_WIDGET*>(
            child<QStackedWidget>("stackedWidgetOutputSettings")->widget(i_Index));
    }

    QList<QSpinBox*> settingsBoxes(int i_Index) const { return settings(i_Index)->template findChildren<QSpinBox*>(); }

    // What output i's settings boxes show.
    QRect boxesRect(int i_Index) const
    {
        const QList<QSpinBox*> boxes = settingsBoxes(i_Index);
        return QRect(boxes.at(0)->value(), boxes.at(1)->value(), boxes.at(2)->value(), boxes.at(3)->value());
    }

    QGraphicsView* view() const { return child<QGraphicsView>("graphicsViewScreen"); }

    // The output items of the screen scene, in id order.
    QList<CLASS_SOURCE_ITEM*> items() const
    {
        QList<CLASS_SOURCE_ITEM*> result;
        for (QGraphicsItem* item : view()->scene()->items()) {
            if (auto* output = dynamic_cast<CLASS_SOURCE_ITEM*>(item))
                result.append(output);
        }
        std::sort(result.begin(), result.end(),
                  [](CLASS_SOURCE_ITEM* a, CLASS_SOURCE_ITEM* b) { return a->GetID() < b->GetID(); });
        return result;
    }

    QRect itemRect(int i_Index) const { return items().at(i_Index)->sceneBoundingRect().toRect(); }

    // A left-button drag in the screen view between two scene points.
    void drag(const QPointF& i_From, const QPointF& i_To, int i_Steps = 4)
    {
        QWidget* viewport = view()->viewport();
        const QPoint from = view()->mapFromScene(i_From);
        const QPoint to = view()->mapFromScene(i_To);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= i_Steps; ++step) {
            const QPoint at = from + (to - from) * step / i_Steps;
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    }

    QTemporaryDir dir;
    QImage picture;
    Page page;
};

using PageDriver = BasicPageDriver<PAGE_CANVAS_OPTION>;

} // namespace CanvasTest
