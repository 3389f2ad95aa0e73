// Every control of the pages that changes the files says in one sentence
// what it does, as a tool tip.
#include "canvaspage/PageDriver.h"
#include "pages/covering/PageCoveringOption.h"
#include "support/TestSupport.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

namespace {

// The page's controls that take a value, and the buttons that change the
// set-up, by name.
QList<QWidget*> FileControls(QWidget* i_Page, const QStringList& i_Buttons)
{
    QList<QWidget*> controls;
    for (QWidget* widget : i_Page->findChildren<QWidget*>()) {
        // The parts of a spin box, a combo box or a line edit are theirs.
        QWidget* parent = widget->parentWidget();
        if (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent) || qobject_cast<QLineEdit*>(parent))
            continue;
        if (qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QSlider*>(widget) || qobject_cast<QLineEdit*>(widget)
            || qobject_cast<QComboBox*>(widget) || qobject_cast<QCheckBox*>(widget)
            || qobject_cast<QRadioButton*>(widget) || qobject_cast<QToolButton*>(widget)
            || i_Buttons.contains(widget->objectName()))
            controls.append(widget);
    }
    return controls;
}

// One sentence: a capital first, no full stop inside or at the end.
bool IsOneSentence(const QString& i_Text)
{
    return !i_Text.isEmpty() && i_Text.at(0).isUpper() && !i_Text.contains(QLatin1Char('\n'))
        && !i_Text.contains(QLatin1String(". ")) && !i_Text.endsWith(QLatin1Char('.'));
}

QStringList WithoutToolTip(const QList<QWidget*>& i_Controls)
{
    QStringList missing;
    for (QWidget* control : i_Controls) {
        if (!IsOneSentence(control->toolTip()))
            missing << QStringLiteral("%1 \"%2\"").arg(control->objectName(), control->toolTip());
    }
    return missing;
}

} // namespace

class TestToolTips : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestSupport::IsolateUserSettings(); }

    void coveringPage()
    {
        PAGE_COVERING_OPTION page;
        const QList<QWidget*> controls = FileControls(
            &page, {"pushButtonCoveringHorizontal", "pushButtonCoveringVertical", "pushButtonLocker",
                    "pushButtonPanelSize"});
        // Grid, outputs, sixteen seams, crop, size, position, background,
        // blend, rotation, quality and prefix.
        QVERIFY(controls.size() >= 50);
        const QStringList missing = WithoutToolTip(controls);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    // With an output, whose settings boxes and turn are there too.
    void canvasPage()
    {
        CanvasTest::PageDriver d;
        QVERIFY(d.start(1920, 1080, 1));
        QStringList buttons{"pushButtonAddOutput", "pushButtonRemoveOutput", "pushButtonOutputsReset",
                            "pushButtonLocker"};
        for (QPushButton* button : d.page.findChildren<QPushButton*>()) {
            if (button->objectName().startsWith(QLatin1String("pushButtonPos"))
                || button->objectName().contains(QLatin1String("Size")))
                buttons << button->objectName();
        }
        const QList<QWidget*> controls = FileControls(&d.page, buttons);
        QVERIFY(controls.size() >= 40);
        QVERIFY(controls.contains(d.settingsBoxes(0).at(0)));
        const QStringList missing = WithoutToolTip(controls);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestToolTips)
#include "tst_tooltips.moc"
