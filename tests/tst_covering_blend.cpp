// The covering page's edge blending group, driven as a user drives it.
#include "covering/CoveringFixture.h"
#include "engine/covering/CoveringRendering.h"
#include "pages/covering/LayoutItem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QSet>
#include <QSpinBox>
#include <QtTest>

#include <mutex>

using CoveringFixture::Page;

namespace {

// Types i_Text into a spin box over its whole text, then Enter.
void Type(QAbstractSpinBox* io_Box, const QString& i_Text)
{
    // Selecting everything first makes the typed text replace the old value instead of being
    // inserted into it. The closing Enter commits the text even if the box does not report values
    // while typing.
    io_Box->setFocus();
    io_Box->selectAll();
    QTest::keyClicks(io_Box, i_Text);
    QTest::keyClick(io_Box, Qt::Key_Enter);
}

// Picks entry i_Index of a combo box with the keyboard.
void Pick(QComboBox* io_Box, int i_Index)
{
    // A failed check in this helper marks the test as failed but returns only from the helper, so
    // the lines after the call still run.
    QVERIFY(io_Box->isEnabled());
    io_Box->setFocus();
    // At most one of the two loops presses keys: going from entry 0 to 2 takes two Down presses
    // and no Up. The count bounds the presses, so a key press that moves nothing ends in the
    // comparison below and not in an endless loop.
    for (int step = 0; step < io_Box->count() && io_Box->currentIndex() < i_Index; ++step)
        QTest::keyClick(io_Box, Qt::Key_Down);
    for (int step = 0; step < io_Box->count() && io_Box->currentIndex() > i_Index; ++step)
        QTest::keyClick(io_Box, Qt::Key_Up);
    QCOMPARE(io_Box->currentIndex(), i_Index);
}

// A page whose export notes the output of every image it is asked for.
class RecordingPage : public PAGE_COVERING_OPTION
{
public:
    // Mutable because exportStarts() is const yet has to take the lock and append. The lock lets
    // exportStarts() be called from several threads at once.
    mutable std::mutex lock;
    // Column first, then row. Repeats are kept, since exportWithMasks() counts the calls as well
    // as the distinct outputs.
    mutable QList<QPair<int, int>> asked;

protected:
    void exportStarts(int i_Column, int i_Row) const override
    {
        const std::lock_guard<std::mutex> guard(lock);
        asked.append({i_Column, i_Row});
    }
};

} // namespace

// Qt Test runs the private slots as tests. Each test builds its own page, so no setting carries
// over from one to the next and their order does not matter.
class TestCoveringBlend : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::PrepareMainWindowTests(); }

    void startsOff()
    {
        Page p(QSize(200, 100));
        QVERIFY(!p.control<QCheckBox>("checkBoxBlend")->isChecked());
        // The control's name doubles as the failure message, as otherwise the log could not tell
        // which pass of the loop failed.
        for (const char* name : {"comboBoxBlendCurve", "doubleSpinBoxBlendExponent", "doubleSpinBoxBlendGamma",
                                 "spinBoxBlendBlackLevel", "checkBoxBlendMasks"})
            QVERIFY2(!p.enabled(name), name);
        QCOMPARE(p.control<QDoubleSpinBox>("doubleSpinBoxBlendExponent")->value(), 2.0);
        QCOMPARE(p.control<QDoubleSpinBox>("doubleSpinBoxBlendGamma")->value(), 2.2);
        QCOMPARE(p.control<QComboBox>("comboBoxBlendCurve")->currentText(), QStringLiteral("Linear"));

        // The curve is still Linear at this point, so switching blending on must leave the
        // exponent disabled while the other controls wake up.
        p.click("checkBoxBlend");
        for (const char* name : {"comboBoxBlendCurve", "doubleSpinBoxBlendGamma", "spinBoxBlendBlackLevel",
                                 "checkBoxBlendMasks"})
            QVERIFY2(p.enabled(name), name);
        // The exponent belongs to the power curve alone.
        QVERIFY(!p.enabled("doubleSpinBoxBlendExponent"));
        // Entry 2 is the power curve; saveAndReload() picks the same entry and finds it saved as
        // "power".
        Pick(p.control<QComboBox>("comboBoxBlendCurve"), 2);
        QVERIFY(p.enabled("doubleSpinBoxBlendExponent"));
    }

    // Every control of the group puts the result out of date.
    void changesNeedRefresh_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("blend overlaps off") << "checkBoxBlend";
        QTest::newRow("curve") << "comboBoxBlendCurve";
        QTest::newRow("exponent") << "doubleSpinBoxBlendExponent";
        QTest::newRow("gamma") << "doubleSpinBoxBlendGamma";
        QTest::newRow("black level") << "spinBoxBlendBlackLevel";
        QTest::newRow("masks") << "checkBoxBlendMasks";
    }

    void changesNeedRefresh()
    {
        QFETCH(QString, control);
        Page p(QSize(200, 100));
        p.setValue("spinBoxScreenW", 2);
        p.click("checkBoxBlend");
        // The exponent box is enabled only for the power curve, so without this step the exponent
        // row would type into a disabled box.
        Pick(p.control<QComboBox>("comboBoxBlendCurve"), 2);
        // Start from an up-to-date result and check that it is one, or the two checks at the end
        // could pass without the change having done anything.
        p.page.RefreshResult();
        QVERIFY(!p.enabled("pushButtonGenerate"));
        QVERIFY(p.enabled("pushButtonSave"));

        const QByteArray name = control.toLatin1();
        // A click flips the box, so the blend row switches blending off while the mask row
        // switches masks on. The other rows also pick values unlike the current ones: curve 1
        // after 2, and 2.75 against the defaults 2.0 and 2.2.
        if (control.startsWith(QLatin1String("checkBox")))
            p.click(name.constData());
        else if (control == QLatin1String("comboBoxBlendCurve"))
            Pick(p.control<QComboBox>(name.constData()), 1);
        else if (control == QLatin1String("spinBoxBlendBlackLevel"))
            Type(p.control<QAbstractSpinBox>(name.constData()), QStringLiteral("12"));
        else
            Type(p.control<QAbstractSpinBox>(name.constData()), QStringLiteral("2.75"));
        QVERIFY(p.enabled("pushButtonGenerate"));
        QVERIFY(!p.enabled("pushButtonSave"));
    }

    // What the user set is saved, and a page that reads the file shows it.
    void saveAndReload()
    {
        Page p(QSize(200, 100));
        p.click("checkBoxBlend");
        Pick(p.control<QComboBox>("comboBoxBlendCurve"), 2);
        // The curve has to be picked before this, because the exponent box takes no typing until
        // then.
        Type(p.control<QDoubleSpinBox>("doubleSpinBoxBlendExponent"), QStringLiteral("3.25"));
        Type(p.control<QDoubleSpinBox>("doubleSpinBoxBlendGamma"), QStringLiteral("1.8"));
        Type(p.control<QSpinBox>("spinBoxBlendBlackLevel"), QStringLiteral("17"));
        p.click("checkBoxBlendMasks");
        QJsonObject root;
        p.page.WriteConfiguration(root);
        // The configuration holds strings throughout this group: flags as "1" and numbers without
        // padding, so 1.8 is written as "1.8".
        QCOMPARE(root.value("IsBlendEnabled").toString(), QStringLiteral("1"));
        QCOMPARE(root.value("BlendCurve").toString(), QStringLiteral("power"));
        QCOMPARE(root.value("BlendExponent").toString(), QStringLiteral("3.25"));
        QCOMPARE(root.value("BlendGamma").toString(), QStringLiteral("1.8"));
        QCOMPARE(root.value("BlendBlackLevel").toString(), QStringLiteral("17"));
        QCOMPARE(root.value("IsBlendMaskWritten").toString(), QStringLiteral("1"));

        Page reloaded;
        reloaded.page.ReadConfiguration(root);
        QVERIFY(reloaded.control<QCheckBox>("checkBoxBlend")->isChecked());
        QCOMPARE(reloaded.control<QComboBox>("comboBoxBlendCurve")->currentText(), QStringLiteral("Power"));
        QVERIFY(reloaded.enabled("doubleSpinBoxBlendExponent"));
        QCOMPARE(reloaded.control<QDoubleSpinBox>("doubleSpinBoxBlendExponent")->value(), 3.25);
        QCOMPARE(reloaded.control<QDoubleSpinBox>("doubleSpinBoxBlendGamma")->value(), 1.8);
        QCOMPARE(reloaded.value("spinBoxBlendBlackLevel"), 17);
        QVERIFY(reloaded.control<QCheckBox>("checkBoxBlendMasks")->isChecked());
        // Comparing the whole object also catches keys outside the blend group that reading and
        // writing again would lose or change.
        QJsonObject again;
        reloaded.page.WriteConfiguration(again);
        QCOMPARE(again, root);

        // A file of before blending turns it off again.
        QJsonObject older = root;
        for (const char* key : {"IsBlendEnabled", "BlendCurve", "BlendExponent", "BlendGamma", "BlendBlackLevel",
                                "IsBlendMaskWritten"})
            older.remove(QLatin1String(key));
        // The same page is used on purpose: blending is on from the first read, so the missing
        // keys must reset it and not just leave it alone.
        reloaded.page.ReadConfiguration(older);
        QVERIFY(!reloaded.control<QCheckBox>("checkBoxBlend")->isChecked());
        QVERIFY(!reloaded.enabled("spinBoxBlendBlackLevel"));
        // The two objects are equal only if none of the six blend keys is written once blending
        // has been turned off this way.
        QJsonObject written;
        reloaded.page.WriteConfiguration(written);
        QCOMPARE(written, older);
    }

    // The preview shows the outputs blended, as the engine makes them.
    void previewIsBlended()
    {
        const QImage picture = TestSupport::MakePatternImage(300, 120);
        Page p(QSize(), picture);
        p.setValue("spinBoxScreenW", 2);
        p.setValue("spinBoxCoveringHorizontal1", 60);
        p.click("checkBoxBlend");
        Type(p.control<QSpinBox>("spinBoxBlendBlackLevel"), QStringLiteral("30"));
        p.page.RefreshResult();
        const auto& items = p.page.PreviewItems();
        QCOMPARE(items.size(), 2);
        // The items are indexed by column, then row, so this is the right-hand output. A pixmap's
        // image may have another format, hence the conversion before comparing with the engine's
        // image.
        const QImage shown = items.at(1).at(0)->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);

        // Only the settings changed on the page are repeated here. The rest stay at the engine's
        // defaults, so the comparison also relies on the page starting with matching values.
        Covering::Setup setup;
        setup.columns = 2;
        setup.horizontal.values[0] = 60;
        setup.picturePath = p.picturePath;
        setup.blend.enabled = true;
        setup.blend.blackLevel = 30;
        const Covering::Rendering rendering(setup, picture);
        const Covering::Previews expected = Covering::RenderPreviews(rendering, shown.size(), nullptr);
        QVERIFY(expected.complete);
        QCOMPARE(shown, expected.cells.at(1));
        // The same output without blending must look different. Otherwise the match above could
        // also come from a page and an engine that both ignore blending.
        setup.blend.enabled = false;
        QVERIFY(Covering::RenderPreviews(Covering::Rendering(setup, picture), shown.size(), nullptr).cells.at(1)
                != shown);
    }

    // With masks, every file and mask is made for its own output.
    void exportWithMasks()
    {
        QTemporaryDir dir;
        const QString picture =
            TestSupport::SaveImage(dir.path(), QStringLiteral("stage.png"), TestSupport::MakePatternImage(240, 90));
        RecordingPage page;
        page.resize(1183, 830);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(page.loadImage(picture));
        CoveringFixture::Control<QSpinBox>(&page, "spinBoxScreenW")->setValue(3);
        CoveringFixture::Control<QSpinBox>(&page, "spinBoxScreenH")->setValue(2);
        CoveringFixture::Control<QCheckBox>(&page, "checkBoxBlend")->setChecked(true);
        CoveringFixture::Control<QCheckBox>(&page, "checkBoxBlendMasks")->setChecked(true);
        page.RefreshResult();
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const ExportReport report = page.ExportOutputImages(out);
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));
        // 3 x 2 outputs with one image and one mask each make 12 files, and exportStarts() must
        // have been called once for each file.
        QCOMPARE(report.writtenFiles.size(), 12);
        QCOMPARE(page.asked.size(), 12);
        // The set drops repeats, so the 12 calls shrink to the distinct outputs. Six distinct
        // pairs, all within 3 columns and 2 rows, can only be the whole grid.
        QSet<QPair<int, int>> outputs;
        for (const auto& output : qAsConst(page.asked)) {
            QVERIFY(output.first >= 0 && output.first < 3 && output.second >= 0 && output.second < 2);
            outputs.insert(output);
        }
        QCOMPARE(outputs.size(), 6);
        // The last output, column 2 and row 1, with the prefix taken from the picture's name,
        // stage.png.
        QVERIFY(QFileInfo::exists(QDir(out).filePath(QStringLiteral("stage_2_1_mask.png"))));
    }
};

QTEST_MAIN(TestCoveringBlend)
#include "tst_covering_blend.moc"
