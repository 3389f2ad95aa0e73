/*
 * Exercises two widgets on their own: the form that edits an output's position, size and turn, and
 * the coloured button that stands for an output. The form is inspected from outside, by walking
 * its layouts for the labels and spin boxes, while a log connected to its four value signals
 * records what it reports and in which order. The tests then change values through setters, ranges
 * and the keyboard and compare the log with the expected lines. The button is clicked with the
 * mouse and its signal caught by a spy.
 */
#include "canvas_items/ClassNvOutputSettingsWidget.h"
#include "canvas_items/ClassNvPushOutputButton.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

namespace {

// The widget's rows in display order: label and spin box of each.
struct Rows
{
    QList<QLabel*> labels;
    // Indexed like the rows: 0 is X, 1 is Y, 2 the width, 3 the height. A row whose second item is
    // no spin box leaves a null pointer here, so the indices still match the labels.
    QList<QSpinBox*> boxes;
    QLabel* title = nullptr;
};

// Relies on the form's structure: the title is the first item of the main layout, a frame is the
// second, and the frame's layout holds one sub-layout per row with the label before the editor. A
// change to that nesting has to be followed here. The pointers stay owned by the widget.
Rows RowsOf(CLASS_NV_OUTPUT_SETTINGS_WIDGET& i_Widget)
{
    Rows rows;
    QLayout* main = i_Widget.layout();
    rows.title = qobject_cast<QLabel*>(main->itemAt(0)->widget());
    auto* frame = qobject_cast<QFrame*>(main->itemAt(1)->widget());
    for (int i = 0; i < frame->layout()->count(); ++i) {
        QLayout* row = frame->layout()->itemAt(i)->layout();
        rows.labels.append(qobject_cast<QLabel*>(row->itemAt(0)->widget()));
        rows.boxes.append(qobject_cast<QSpinBox*>(row->itemAt(1)->widget()));
    }
    return rows;
}

// Every signal of the widget in the order it came: "x", "y", "w" or "h",
// then the ID and the value.
struct SignalLog
{
    QStringList entries;

    // The connected lambdas hold a pointer to this log, so it has to stay at its address for as
    // long as the widget sends signals. Changes made before the log is constructed are not
    // recorded.
    explicit SignalLog(CLASS_NV_OUTPUT_SETTINGS_WIDGET& i_Widget)
    {
        using W = CLASS_NV_OUTPUT_SETTINGS_WIDGET;
        // Makes one slot per signal that differs only in its letter. A width of 300 from widget 7
        // becomes "w 7 300".
        const auto record = [this](const char* i_Name) {
            return [this, i_Name](SDWord i_ID, SDWord i_Value) {
                entries.append(QStringLiteral("%1 %2 %3").arg(QLatin1String(i_Name)).arg(i_ID).arg(i_Value));
            };
        };
        QObject::connect(&i_Widget, &W::SIGNAL_PosXValueChanged, &i_Widget, record("x"));
        QObject::connect(&i_Widget, &W::SIGNAL_PosYValueChanged, &i_Widget, record("y"));
        QObject::connect(&i_Widget, &W::SIGNAL_WidthValueChanged, &i_Widget, record("w"));
        QObject::connect(&i_Widget, &W::SIGNAL_HeightValueChanged, &i_Widget, record("h"));
    }
};

} // namespace

class TestOutputWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { RegisterTypeAliases(); }

    void settingsWidgetBuildsItsForm()
    {
        // After ID and title come minimum and maximum for X, Y, width and height in turn. The
        // unusual minimums 10 and 2 keep the ranges distinguishable, so the check of the second
        // box would notice swapped arguments.
        CLASS_NV_OUTPUT_SETTINGS_WIDGET widget(4, QStringLiteral("Output 5"), 0, 1920, 10, 1080, 1, 1920, 2, 1080,
                                               QMargins(1, 2, 3, 4));
        const Rows rows = RowsOf(widget);
        QVERIFY(rows.title);
        QCOMPARE(rows.title->text(), QStringLiteral("Output 5"));
        QCOMPARE(rows.labels.size(), 5);
        QStringList texts;
        for (QLabel* label : rows.labels)
            texts.append(label->text());
        QCOMPARE(texts, QStringList({"pos X:", "pos Y:", "width:", "height:", "turned:"}));
        // The last row is the panel's turn, a choice of the four, starting unturned.
        auto* turn = qobject_cast<QComboBox*>(widget.findChild<QComboBox*>());
        QVERIFY(turn);
        QCOMPARE(turn->count(), 4);
        QCOMPARE(turn->currentData().toInt(), 0);
        // The angle is read from each entry's data, not its text: 0, 90, 180 and 270 in that
        // order.
        for (int i = 0; i < turn->count(); ++i)
            QCOMPARE(turn->itemData(i).toInt(), 90 * i);
        QCOMPARE(rows.boxes.at(0)->maximum(), 1920);
        QCOMPARE(rows.boxes.at(1)->minimum(), 10);
        QCOMPARE(rows.boxes.at(2)->minimum(), 1);
        QCOMPARE(rows.boxes.at(3)->maximum(), 1080);
        QCOMPARE(widget.layout()->contentsMargins(), QMargins(1, 2, 3, 4));
        QCOMPARE(widget.GetID(), 4);
    }

    // Zero moves to the nearest end of a range that excludes it: up to 100 for 100 to 1920, down
    // to -20 for -500 to -20.
    void boxesStartAtZeroBroughtIntoRange_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addRow("range holds 0") << 0 << 1920 << 0;
        QTest::addRow("range above 0") << 100 << 1920 << 100;
        QTest::addRow("range below 0") << -500 << -20 << -20;
    }

    void boxesStartAtZeroBroughtIntoRange()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        // All four boxes get the same range, so one expected value serves every getter.
        CLASS_NV_OUTPUT_SETTINGS_WIDGET widget(0, QString(), minimum, maximum, minimum, maximum, minimum, maximum,
                                               minimum, maximum, QMargins());
        QCOMPARE(widget.GetPosX(), value);
        QCOMPARE(widget.GetPosY(), value);
        QCOMPARE(widget.GetWidth(), value);
        QCOMPARE(widget.GetHeight(), value);
    }

    void setValuesReportsEachChangedBoxInOrder()
    {
        CLASS_NV_OUTPUT_SETTINGS_WIDGET widget(7, QString(), 0, 1920, 0, 1080, 1, 1920, 1, 1080, QMargins());
        SignalLog log(widget);

        widget.SetValues(10, 20, 300, 400);
        QCOMPARE(log.entries, QStringList({"x 7 10", "y 7 20", "w 7 300", "h 7 400"}));
        QCOMPARE(widget.GetPosX(), 10);
        QCOMPARE(widget.GetPosY(), 20);
        QCOMPARE(widget.GetWidth(), 300);
        QCOMPARE(widget.GetHeight(), 400);

        log.entries.clear();
        // Setting the values already held must stay silent, as a spin box signals only a real
        // change.
        widget.SetValues(10, 20, 300, 400);
        QVERIFY(log.entries.isEmpty());

        // The single setters, a renumbered widget, and a value out of range
        // that the box corrects.
        widget.SetID(2);
        // From here the entries carry ID 2, so the ID is looked up when a signal is sent and not
        // fixed at construction. 5000 is cut to the maximum 1080 and 0 raised to the minimum 1;
        // each is reported once, already corrected.
        widget.SetPosX(11);
        widget.SetPosY(5000);
        widget.SetWidth(301);
        widget.SetHeight(0);
        QCOMPARE(log.entries, QStringList({"x 2 11", "y 2 1080", "w 2 301", "h 2 1"}));
    }

    void rangeChangeThatMovesAValueIsReported()
    {
        CLASS_NV_OUTPUT_SETTINGS_WIDGET widget(1, QString(), 0, 1920, 0, 1080, 1, 1920, 1, 1080, QMargins());
        // Set before the log exists, so only the effects of the new ranges are recorded.
        widget.SetValues(1500, 900, 1000, 800);
        SignalLog log(widget);

        // X drops from 1500 to 1280 and the height from 800 to 720. Y at 900 and the width at 1000
        // still fit, so they send nothing.
        widget.SetRanges(0, 1280, 0, 1080, 1, 1280, 1, 720);
        QCOMPARE(log.entries, QStringList({"x 1 1280", "h 1 720"}));
        QCOMPARE(RowsOf(widget).boxes.at(2)->maximum(), 1280);
        QCOMPARE(widget.GetWidth(), 1000);
    }

    void typingIntoABoxIsReportedWithTheID()
    {
        CLASS_NV_OUTPUT_SETTINGS_WIDGET widget(9, QString(), 0, 1920, 0, 1080, 1, 1920, 1, 1080, QMargins());
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        SignalLog log(widget);
        QSpinBox* height = RowsOf(widget).boxes.at(3);
        height->setFocus();
        // With the old text selected, the first key replaces it instead of adding to it.
        height->selectAll();
        QTest::keyClicks(height, QStringLiteral("64"));
        // The box reports after every key, so typing 64 passes through 6. Both lie within 1 to
        // 1080; a value below the minimum would not be reported on the way.
        QCOMPARE(log.entries, QStringList({"h 9 6", "h 9 64"}));
        QCOMPARE(widget.GetHeight(), 64);
    }

    // Each channel is written as two lower-case hex digits: 10, 171 and 255 become 0a, ab and ff,
    // and the alpha of 40 leaves no trace.
    void buttonStyleSheetUsesTheColourName_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("sheet");
        QTest::addRow("red") << QColor(227, 31, 29) << "border: 1px solid#e31f1d;color: #e31f1d;";
        QTest::addRow("black") << QColor(0, 0, 0) << "border: 1px solid#000000;color: #000000;";
        QTest::addRow("alpha is left out") << QColor(10, 171, 255, 40) << "border: 1px solid#0aabff;color: #0aabff;";
    }

    void buttonStyleSheetUsesTheColourName()
    {
        QFETCH(QColor, colour);
        QFETCH(QString, sheet);
        CLASS_NV_PUSH_OUTPUT_BUTTON button(0, colour);
        QCOMPARE(button.styleSheet(), sheet);
        QVERIFY(button.isCheckable());
        QVERIFY(!button.isChecked());
    }

    void buttonClickSendsCheckedStateAndID_data()
    {
        QTest::addColumn<qint32>("id");
        QTest::addColumn<SWord>("sent");
        QTest::addRow("first") << qint32(0) << SWord(0);
        QTest::addRow("sixteenth") << qint32(15) << SWord(15);
        QTest::addRow("largest unchanged") << qint32(32767) << SWord(32767);
        // Only the low 16 bits travel, as a signed value.
        QTest::addRow("beyond 16 bits") << qint32(70000) << SWord(4464);
        // 40000 has the top bit of its 16 set, so it reads as 40000 - 65536 = -25536. In the row
        // above, 70000 - 65536 = 4464.
        QTest::addRow("high half of 16 bits") << qint32(40000) << SWord(-25536);
    }

    void buttonClickSendsCheckedStateAndID()
    {
        QFETCH(qint32, id);
        QFETCH(SWord, sent);
        // Built with another ID on purpose: the signal has to carry the one given to SetID.
        CLASS_NV_PUSH_OUTPUT_BUTTON button(99, QColor(227, 31, 29));
        button.SetID(id);
        // The button itself keeps all 32 bits; only the signal's argument is narrowed.
        QCOMPARE(button.GetID(), id);
        button.setText(QStringLiteral("Output"));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QSignalSpy clicked(&button, &CLASS_NV_PUSH_OUTPUT_BUTTON::SIGNAL_NVPushButtonOutputClicked);

        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).value<Bool>(), true);
        QCOMPARE(clicked.at(0).at(1).value<SWord>(), sent);

        // A second click releases the button again, so the signal carries the state after the
        // click: true first, then false.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 2);
        QCOMPARE(clicked.at(1).at(0).value<Bool>(), false);
        QVERIFY(!button.isChecked());

        // Checking from code is no click.
        button.setChecked(true);
        QCOMPARE(clicked.size(), 2);
    }
};

QTEST_MAIN(TestOutputWidgets)
#include "tst_outputwidgets.moc"
