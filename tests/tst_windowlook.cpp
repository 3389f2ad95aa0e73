// One look for the whole window: its menus, the dialogs it opens, the marks
// of check boxes and radio buttons, and a frame round the control that has
// the keyboard. Checked on the pixels the window draws.
#include "shell/MainWindow.h"
#include "support/DialogDriver.h"
#include "support/ShownWindow.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

namespace {

const QRgb kWindowColour = qRgb(0x19, 0x19, 0x19);
const QRgb kMarkColour = qRgb(0xBC, 0xBE, 0xC0);
const QRgb kFocusColour = qRgb(0xDB, 0x70, 0x00);
const QRgb kButtonFocusColour = qRgb(0xFF, 0xFF, 0xFF);

// Pixels near i_Colour (an outline drawn smooth is not all of its colour)
// left of i_Width, where a check box or radio button has its mark.
int CountPixels(const QImage& i_Image, QRgb i_Colour, int i_Width)
{
    const QImage image = i_Image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < qMin(i_Width, image.width()); ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += qAbs(qRed(pixel) - qRed(i_Colour)) < 40 && qAbs(qGreen(pixel) - qGreen(i_Colour)) < 40
                    && qAbs(qBlue(pixel) - qBlue(i_Colour)) < 40
                ? 1
                : 0;
        }
    }
    return count;
}

// The pixels of its outermost ring in i_Colour, of all its pixels there.
double FrameShare(const QImage& i_Image, QRgb i_Colour)
{
    const QImage image = i_Image.convertToFormat(QImage::Format_RGB32);
    int ring = 0;
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (x > 0 && y > 0 && x < image.width() - 1 && y < image.height() - 1)
                continue;
            ++ring;
            coloured += (image.pixel(x, y) & 0xFFFFFF) == (i_Colour & 0xFFFFFF) ? 1 : 0;
        }
    }
    return ring ? double(coloured) / ring : 0.0;
}

} // namespace

class TestWindowLook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestSupport::PrepareMainWindowTests(); }

    // The menu bar and its menus are dark like the window under them.
    void menusAreDark()
    {
        TestSupport::ShownWindow w;
        QVERIFY(w.show());
        auto* bar = w.window.findChild<QMenuBar*>();
        const QImage shown = bar->grab().toImage();
        QCOMPARE(shown.pixel(shown.width() - 3, shown.height() / 2) & 0xFFFFFF, kWindowColour & 0xFFFFFF);
        auto* menu = w.window.findChild<QMenu*>(QStringLiteral("menuFile"));
        menu->popup(w.window.mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QImage menuShown = menu->grab().toImage();
        QCOMPARE(menuShown.pixel(menuShown.width() / 2, 2) & 0xFFFFFF, qRgb(0x2F, 0x2F, 0x2F) & 0xFFFFFF);
        menu->close();
    }

    // The dialog "Save configuration as..." opens is as dark as the others.
    void saveDialogIsDark()
    {
        TestSupport::ShownWindow w;
        QVERIFY(w.show());
        QRgb background = 0;
        TestSupport::DialogDriver<QFileDialog> driver([&](QFileDialog* i_Dialog) {
            const QImage shown = i_Dialog->grab().toImage();
            background = shown.pixel(1, shown.height() - 2);
            i_Dialog->reject();
        });
        w.window.findChild<QAction*>(QStringLiteral("actionSaveConfigurationAs"))->trigger();
        QCOMPARE(driver.count(), 1);
        QCOMPARE(background & 0xFFFFFF, kWindowColour & 0xFFFFFF);
    }

    // An unchecked box or radio button shows its mark's outline in the
    // light grey of the window's lines.
    void uncheckedMarksAreDrawn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("check box") << "checkBoxCropSource";
        QTest::addRow("radio button") << "radioButtonTransparency";
        QTest::addRow("blend box") << "checkBoxBlend";
    }

    void uncheckedMarksAreDrawn()
    {
        QFETCH(QString, name);
        TestSupport::ShownWindow w;
        QVERIFY(w.show());
        auto* button = w.covering->findChild<QAbstractButton*>(name);
        QVERIFY(button && !button->isChecked());
        // A 12-pixel mark's outline is 44 pixels (a circle's, drawn smooth,
        // fewer of the colour itself); the text begins right of the mark.
        const int outline = CountPixels(button->grab().toImage(), kMarkColour, 18);
        QVERIFY2(outline >= 15, qPrintable(QString::number(outline)));
    }

    // Tab moves the keyboard, and the control it reaches is framed.
    void focusIsFramed()
    {
        TestSupport::ShownWindow w;
        QVERIFY(w.show());
        auto* columns = w.covering->findChild<QSpinBox*>(QStringLiteral("spinBoxScreenW"));
        auto* rows = w.covering->findChild<QSpinBox*>(QStringLiteral("spinBoxScreenH"));
        columns->setFocus();
        QTest::keyClick(columns, Qt::Key_Tab);
        QTRY_VERIFY(rows->hasFocus());
        QVERIFY2(FrameShare(rows->grab().toImage(), kFocusColour) > 0.9,
                 qPrintable(QString::number(FrameShare(rows->grab().toImage(), kFocusColour))));
        QVERIFY(FrameShare(columns->grab().toImage(), kFocusColour) < 0.1);

        auto* button = w.covering->findChild<QPushButton*>(QStringLiteral("pushButtonCoveringHorizontal"));
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        QVERIFY(FrameShare(button->grab().toImage(), kButtonFocusColour) > 0.9);
        // Checked (orange), it keeps the frame.
        button->click();
        QVERIFY(button->isChecked());
        QVERIFY(FrameShare(button->grab().toImage(), kButtonFocusColour) > 0.9);

        auto* box = w.covering->findChild<QCheckBox*>(QStringLiteral("checkBoxCropSource"));
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        QVERIFY(FrameShare(box->grab().toImage(), kFocusColour) > 0.9);
    }
};

QTEST_MAIN(TestWindowLook)
#include "tst_windowlook.moc"
