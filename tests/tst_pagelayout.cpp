// Both pages' controls for pictures that keep their shape, turned panels and
// seams from the panels' bezels, driven as a user drives them.
#include "canvaspage/PageDriver.h"
#include "covering/CoveringFixture.h"
#include "pages/covering/PanelSizeDialog.h"
#include "support/DialogDriver.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using CoveringFixture::Page;

namespace {

// Brings the image to one pixel format, because QImage's comparison also looks at the format and a
// PNG may be read back in another one. A file that cannot be read gives a null image.
QImage ReadBack(const QString& i_Path)
{
    return QImage(i_Path).convertToFormat(QImage::Format_ARGB32);
}

// Picks i_Degrees in a rotation box as a user does, with the keyboard, from
// the box's first entry.
void ChooseRotation(QComboBox* i_Box, int i_Degrees)
{
    // Home makes the starting point the same whatever was chosen before, so moving down alone can
    // reach every entry.
    i_Box->setFocus();
    QTest::keyClick(i_Box, Qt::Key_Home);
    // The second condition ends the loop at the last entry when no entry has the angle; the box
    // then shows another turn and the caller's comparisons fail.
    while (i_Box->currentData().toInt() != i_Degrees && i_Box->currentIndex() < i_Box->count() - 1)
        QTest::keyClick(i_Box, Qt::Key_Down);
}

// Selecting everything first makes the typed text replace the old value. No Enter follows, so
// whatever depends on the box has to keep up with the typing itself.
void Type(QDoubleSpinBox* i_Box, const QString& i_Text)
{
    i_Box->setFocus();
    i_Box->selectAll();
    QTest::keyClicks(i_Box, i_Text);
}

// The turn an output's settings show.
int ShownRotation(CLASS_NV_OUTPUT_SETTINGS_WIDGET* i_Settings)
{
    // Takes the first combo box found in the settings, whatever its name. Without one it returns
    // -1, which is no turn, so the comparison fails instead of crashing.
    auto* box = i_Settings->findChild<QComboBox*>();
    return box ? box->currentData().toInt() : -1;
}

// Stops the program on a wrong name. QVERIFY cannot be used here, as it returns without a value,
// and a null pointer would only crash later in the caller.
QDoubleSpinBox* Box(QDialog* i_Dialog, const char* i_Name)
{
    auto* box = i_Dialog->findChild<QDoubleSpinBox*>(QLatin1String(i_Name));
    if (!box)
        qFatal("no box %s", i_Name);
    return box;
}

} // namespace

// Most tests follow one pattern: make the choice on one page, write its configuration, read that
// into a second page and look at the controls there. What the second page shows can only have come
// through the configuration.
class TestPageLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Has to run before the first page is built, since pages may read the user's settings.
    void initTestCase() { TestSupport::IsolateUserSettings(); }

    // Fit and Fill are size modes beside the others: the position controls
    // place them, the custom size boxes stay off, the file keeps the choice.
    void coveringSizeModes_data()
    {
        // Pairs the radio button's object name with the member of the configuration that records
        // it. The name is a QByteArray because the page helpers take a plain C string.
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("member");
        QTest::addRow("fit") << QByteArray("fitRadioButton") << QStringLiteral("IsFit");
        QTest::addRow("fill") << QByteArray("fillRadioButton") << QStringLiteral("IsFill");
    }
    void coveringSizeModes()
    {
        QFETCH(QByteArray, button);
        QFETCH(QString, member);
        Page p(QSize(300, 100));
        // The position controls are off for the mode a page starts in, so finding them on below
        // shows that the click did it.
        QVERIFY(!p.enabled("centeredRadioButton"));
        p.click(button.constData());
        QVERIFY(p.control<QRadioButton>(button.constData())->isChecked());
        QVERIFY(p.enabled("centeredRadioButton") && p.enabled("customPosRadioButton"));
        QVERIFY(!p.enabled("spinBoxCustomSizeWidth") && !p.enabled("pushButtonLocker"));
        p.click("customPosRadioButton");
        QVERIFY(p.enabled("spinBoxCustomPosWidth"));

        QJsonObject config;
        p.page.WriteConfiguration(config);
        // This page writes its flags as the strings "1" and "0"; the canvas page uses JSON
        // booleans.
        QCOMPARE(config.value(member).toString(), QStringLiteral("1"));
        QCOMPARE(config.value("IsCustomSize").toString(), QStringLiteral("0"));
        Page q(QSize(300, 100));
        q.page.ReadConfiguration(config);
        QVERIFY(q.control<QRadioButton>(button.constData())->isChecked());
        QVERIFY(q.enabled("spinBoxCustomPosWidth"));
        // A later 1:1 click leaves the fitted mode for good.
        q.click("originalSizeRadioButton");
        QJsonObject again;
        q.page.WriteConfiguration(again);
        // After the change to 1:1 the member is left out altogether, not written as "0".
        QVERIFY(!again.contains(member));
    }

    // The turn chosen in the window turns every file; the preview, as the
    // audience sees the screen, does not turn.
    void coveringRotation()
    {
        Page p(QSize(200, 90));
        p.setValue("spinBoxOutputWidth", 60);
        p.setValue("spinBoxOutputHeight", 40);
        p.setValue("spinBoxScreenW", 2);
        p.page.RefreshResult();
        // The unturned files are exported first and serve as the reference for the turned ones.
        QTemporaryDir plain;
        QVERIFY(p.page.SaveOutputImages(plain.path()));

        auto* rotation = p.control<QComboBox>("comboBoxOutputRotation");
        ChooseRotation(rotation, 270);
        QCOMPARE(rotation->currentText(), QStringLiteral("270\u00b0"));
        // Choosing another turn puts the results out of date, so the refresh button comes back on
        // and a refresh has to precede the next export.
        QVERIFY(p.enabled("pushButtonGenerate"));
        p.page.RefreshResult();
        QTemporaryDir turned;
        QVERIFY(p.page.SaveOutputImages(turned.path()));
        // Positive angles turn clockwise in image coordinates. A 60 x 40 frame is stored as 40 x
        // 60, a quarter turn clockwise; another 270 degrees complete the circle and give 60 x 40
        // again. Quarter turns only move pixels, so the images can be compared exactly.
        QTransform back;
        back.rotate(270);
        for (const QString name : {"picture_0_0.png", "picture_1_0.png"}) {
            const QImage file = ReadBack(turned.filePath(name));
            QCOMPARE(file.size(), QSize(40, 60));
            // Turned clockwise again, as the panel is, it is the screen's frame.
            QCOMPARE(file.transformed(back), ReadBack(plain.filePath(name)));
        }

        QJsonObject config;
        p.page.WriteConfiguration(config);
        QCOMPARE(config.value("OutputRotation").toString(), QStringLiteral("270"));
        Page q(QSize(200, 90));
        q.page.ReadConfiguration(config);
        QCOMPARE(q.control<QComboBox>("comboBoxOutputRotation")->currentData().toInt(), 270);
    }

    // The dialog shows what it will set as the panel is typed, and only OK sets it.
    void panelSize_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addRow("applied") << true;
        QTest::addRow("cancelled") << false;
    }
    void panelSize()
    {
        QFETCH(bool, accept);
        Page p(QSize(300, 100));
        p.setValue("spinBoxScreenW", 3);
        p.setValue("spinBoxScreenH", 2);
        // A seam that differs from both 0 and the dialog's result, so that cancelling can be seen
        // to keep it and OK to replace it.
        p.setValue("spinBoxCoveringHorizontal1", 9);
        QStringList shown;
        bool okBeforeSizes = true;
        // Runs while the click on the button further down is still in progress, which is why the
        // results are collected in variables and compared only after the click returns.
        TestSupport::DialogDriver<PanelSizeDialog> driver([&](PanelSizeDialog* i_Dialog) {
            QPushButton* ok = i_Dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            auto* result = i_Dialog->findChild<QLabel*>(QStringLiteral("result"));
            // A bezel is typed while the active size is still missing. Pixels cannot be worked out
            // from that, so OK has to be off at this point.
            Type(Box(i_Dialog, "bezelLeft"), QStringLiteral("2"));
            okBeforeSizes = ok->isEnabled();
            Type(Box(i_Dialog, "activeWidth"), QStringLiteral("1000"));
            Type(Box(i_Dialog, "activeHeight"), QStringLiteral("500"));
            Type(Box(i_Dialog, "bezelRight"), QStringLiteral("5"));
            Type(Box(i_Dialog, "bezelTop"), QStringLiteral("1"));
            Type(Box(i_Dialog, "bezelBottom"), QStringLiteral("4.5"));
            // Read before either button is used: the preview has to be complete from the typing
            // alone.
            shown.append(result->text());
            if (accept)
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                i_Dialog->reject();
        });
        p.click("pushButtonPanelSize");
        QCOMPARE(driver.count(), 1);
        QVERIFY(!okBeforeSizes);
        // 7 mm of 1000 over 1920 pixels; 5.5 mm of 500 over 1080.
        QCOMPARE(shown, QStringList{QStringLiteral("Every seam between columns: -13 pixels.\n"
                                                   "Every seam between rows: -12 pixels.")});
        // A bezel hides part of the picture, so its seam is negative and widens the wall: 7 / 1000
        // x 1920 = 13.44 gives -13, and 5.5 / 500 x 1080 = 11.88 gives -12. The whole is then 3 x
        // 1920 + 2 x 13 = 5786 by 2 x 1080 + 12 = 2172. Cancelled, the old overlap of 9 remains:
        // 5760 - 9 = 5751.
        const int columns = accept ? -13 : 9;
        QCOMPARE(p.value("spinBoxCoveringHorizontal1"), columns);
        QCOMPARE(p.value("spinBoxCoveringHorizontal2"), accept ? -13 : 0);
        QCOMPARE(p.value("spinBoxCoveringVertical1"), accept ? -12 : 0);
        QCOMPARE(p.value("spinBoxCoveringHorizontal_X"), accept ? -13 : 0);
        QCOMPARE(p.text("labelScreenCovPixelSize"),
                 accept ? QStringLiteral("5786 x 2172") : QStringLiteral("5751 x 2160"));
    }

    // With the panels turned, the data sheet's values are taken as the
    // panels are mounted, and the dialog says so.
    void panelSizeTurned_data()
    {
        // Only the turn differs between the rows; the typed panel is the same. Upright, the side
        // bezels give 3 / 1209.6 x 1080 = 2.7, so -3, and top and bottom give 7.5 / 680.4 x 1920 =
        // 21.2, so -21.
        QTest::addColumn<int>("degrees");
        QTest::addColumn<QString>("introduction");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        // Portrait cells of 1080 x 1920 on landscape panels: 1209.6 x 680.4
        // active, bezels left 1, right 2, top 3, bottom 4.5.
        QTest::addRow("upright") << 0 << QStringLiteral("Panels of outputs of 1080 x 1920 pixels:") << -3 << -21;
        // 7.5 mm of 680.4 across 1080 pixels; 3 mm of 1209.6 down 1920.
        QTest::addRow("90 clockwise")
            << 90
            << QStringLiteral("Panels turned 90\u00b0 clockwise, each showing 1080 x 1920 pixels of the wall "
                              "(a file of 1920 x 1080).\n"
                              "Give the data sheet's values, as printed with the panel upright.\n"
                              "On the wall its bottom bezel is on the left and its left bezel at the top;\n"
                              "its active height runs across.")
            << -12 << -5;
        // Half a turn swaps left with right and top with bottom. A seam is made of the sum of two
        // facing bezels, so the pixels are those of the upright row and only the introduction
        // changes.
        QTest::addRow("180")
            << 180
            << QStringLiteral("Panels turned 180\u00b0 clockwise, each showing 1080 x 1920 pixels of the wall "
                              "(a file of 1080 x 1920).\n"
                              "Give the data sheet's values, as printed with the panel upright.\n"
                              "On the wall its right bezel is on the left and its bottom bezel at the top.")
            << -3 << -21;
        // The sums are those of the 90 degree row for the same reason: 7.5 / 680.4 x 1080 = 11.9
        // and 3 / 1209.6 x 1920 = 4.8. The bezels named in the text are the opposite ones.
        QTest::addRow("270 clockwise")
            << 270
            << QStringLiteral("Panels turned 270\u00b0 clockwise, each showing 1080 x 1920 pixels of the wall "
                              "(a file of 1920 x 1080).\n"
                              "Give the data sheet's values, as printed with the panel upright.\n"
                              "On the wall its top bezel is on the left and its right bezel at the top;\n"
                              "its active height runs across.")
            << -12 << -5;
    }
    void panelSizeTurned()
    {
        QFETCH(int, degrees);
        QFETCH(QString, introduction);
        QFETCH(int, columns);
        QFETCH(int, rows);
        Page p(QSize(300, 100));
        p.setValue("spinBoxScreenW", 3);
        p.setValue("spinBoxScreenH", 2);
        // The output size is that of the cell on the wall, in portrait. The turn does not alter
        // it; it only decides which side of the panel lies across it.
        p.setValue("spinBoxOutputWidth", 1080);
        p.setValue("spinBoxOutputHeight", 1920);
        ChooseRotation(p.control<QComboBox>("comboBoxOutputRotation"), degrees);
        QString shownIntroduction;
        QString shownResult;
        TestSupport::DialogDriver<PanelSizeDialog> driver([&](PanelSizeDialog* i_Dialog) {
            Type(Box(i_Dialog, "activeWidth"), QStringLiteral("1209.6"));
            Type(Box(i_Dialog, "activeHeight"), QStringLiteral("680.4"));
            Type(Box(i_Dialog, "bezelLeft"), QStringLiteral("1"));
            Type(Box(i_Dialog, "bezelRight"), QStringLiteral("2"));
            Type(Box(i_Dialog, "bezelTop"), QStringLiteral("3"));
            Type(Box(i_Dialog, "bezelBottom"), QStringLiteral("4.5"));
            shownIntroduction = i_Dialog->findChild<QLabel*>(QStringLiteral("introduction"))->text();
            shownResult = i_Dialog->findChild<QLabel*>(QStringLiteral("result"))->text();
            QTest::mouseClick(i_Dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        p.click("pushButtonPanelSize");
        QCOMPARE(driver.count(), 1);
        QCOMPARE(shownIntroduction, introduction);
        QCOMPARE(shownResult,
                 QStringLiteral("Every seam between columns: %1 pixels.\nEvery seam between rows: %2 pixels.")
                     .arg(columns)
                     .arg(rows));
        // The second seam between columns is read, which shows that the result reaches beyond the
        // first one.
        QCOMPARE(p.value("spinBoxCoveringHorizontal2"), columns);
        QCOMPARE(p.value("spinBoxCoveringVertical1"), rows);
    }

    void canvasSizeModes_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("member");
        QTest::addRow("fit") << QByteArray("fitRadioButton") << QStringLiteral("IsFit");
        QTest::addRow("fill") << QByteArray("fillRadioButton") << QStringLiteral("IsFill");
    }
    void canvasSizeModes()
    {
        QFETCH(QByteArray, button);
        QFETCH(QString, member);
        CanvasTest::PageDriver d;
        QVERIFY(d.start(400, 300, 1));
        d.click(button.constData());
        QVERIFY(d.child<QRadioButton>(button.constData())->isChecked());
        QVERIFY(!d.child<QSpinBox>("spinBoxCustomSizeWidth")->isEnabled());
        d.click("customPosRadioButton");
        QVERIFY(d.child<QSpinBox>("spinBoxCustomPosX")->isEnabled());
        QJsonObject config;
        d.page.WriteConfiguration(config);
        // The canvas page keeps its members in an object of its own, CanvasPage, apart from the
        // covering page's members of the same names.
        QCOMPARE(config.value("CanvasPage").toObject().value(member), QJsonValue(true));

        CanvasTest::PageDriver e;
        QVERIFY(e.exposed());
        e.page.ReadConfiguration(config);
        QVERIFY(e.child<QRadioButton>(button.constData())->isChecked());
    }

    // Each output's own turn, from its settings, reaches its file alone; the
    // canvas view keeps showing the screen unturned.
    void canvasRotation()
    {
        CanvasTest::PageDriver d;
        QVERIFY(d.start(640, 360, 2));
        QTemporaryDir plain;
        QVERIFY(d.page.SaveOutputImages(plain.path()));
        // Taken before the turn. If the view followed the turn, width and height of this rectangle
        // would change places.
        const QRect itemRect = d.items().at(1)->sceneBoundingRect().toRect();

        auto* rotation = d.settings(1)->findChild<QComboBox*>();
        QVERIFY(rotation);
        ChooseRotation(rotation, 90);
        QCOMPARE(ShownRotation(d.settings(1)), 90);
        QTemporaryDir turned;
        // No refresh comes between the choice and the export, unlike on the covering page: the new
        // turn has to reach the file directly.
        QVERIFY(d.page.SaveOutputImages(turned.path()));
        QCOMPARE(d.items().at(1)->sceneBoundingRect().toRect(), itemRect);

        // Sorting by name gives both folders the same order, and the comparisons below count on
        // the second output's file being the second name. The filter leaves out anything that is
        // not an image.
        const QStringList names = QDir(plain.path()).entryList({"*.png"}, QDir::Files, QDir::Name);
        QCOMPARE(QDir(turned.path()).entryList({"*.png"}, QDir::Files, QDir::Name), names);
        QCOMPARE(names.size(), 2);
        // Output 0 was not turned, so its file has to be identical to the one exported before.
        QCOMPARE(ReadBack(turned.filePath(names.at(0))), ReadBack(plain.filePath(names.at(0))));
        QTransform back;
        back.rotate(90);
        const QImage file = ReadBack(turned.filePath(names.at(1)));
        // A quarter turn swaps width and height, which is checked first so that a file left
        // unturned is reported by its size.
        QCOMPARE(file.size(), ReadBack(plain.filePath(names.at(1))).size().transposed());
        QCOMPARE(file.transformed(back), ReadBack(plain.filePath(names.at(1))));

        // Saved and read back, the turn is in the output's settings again.
        QJsonObject config;
        d.page.WriteConfiguration(config);
        CanvasTest::PageDriver e;
        QVERIFY(e.exposed());
        e.page.ReadConfiguration(config);
        // Both outputs are read back: the turn has to return to output 1 and must not spread to
        // output 0.
        QCOMPARE(ShownRotation(e.settings(1)), 90);
        QCOMPARE(ShownRotation(e.settings(0)), 0);
    }
};

// As the class is defined in this .cpp file, its moc output has to be included after it.
QTEST_MAIN(TestPageLayout)
#include "tst_pagelayout.moc"
