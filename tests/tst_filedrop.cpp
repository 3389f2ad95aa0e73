// Files dropped on the window, over any of its controls, open as the File
// menu and the pages' "Load image..." buttons open them, on the page shown.
#include "shell/MainWindow.h"
#include "support/EngineVideoClips.h"
#include "support/ShownWindow.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QDropEvent>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMimeData>
#include <QSpinBox>
#include <QtTest>

namespace {

struct DropTarget : TestSupport::ShownWindow
{
    // A drag of i_Urls entering i_Widget and, when taken, dropped on it, as
    // a file manager's drag arrives; whether the window took it.
    bool drop(QWidget* i_Widget, const QList<QUrl>& i_Urls, const QString& i_Text = QString())
    {
        QMimeData data;
        if (!i_Urls.isEmpty())
            data.setUrls(i_Urls);
        if (!i_Text.isEmpty())
            data.setText(i_Text);
        const QPoint at = i_Widget->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(i_Widget, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(i_Widget, &dropped);
        return dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
    }
};

} // namespace

class TestFileDrop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestSupport::PrepareMainWindowTests(); }

    // A picture goes to the page shown, over whichever control it is dropped.
    void pictureOpensOnThePageShown_data()
    {
        QTest::addColumn<bool>("canvasShown");
        QTest::addColumn<QString>("target");
        QTest::addRow("covering, source view") << false << "graphicsViewSource";
        QTest::addRow("covering, prefix box") << false << "lineEditBaseName";
        QTest::addRow("covering, a spin box") << false << "spinBoxScreenW";
        QTest::addRow("canvas, canvas view") << true << "graphicsViewScreen";
        QTest::addRow("canvas, label box") << true << "lineEditOutputLabel";
    }

    void pictureOpensOnThePageShown()
    {
        QFETCH(bool, canvasShown);
        QFETCH(QString, target);
        DropTarget t;
        QVERIFY(t.show());
        if (canvasShown)
            t.window.findChild<QAbstractButton*>(QStringLiteral("pushButtonCanvasMode"))->click();
        QWidget* page = canvasShown ? static_cast<QWidget*>(t.canvas) : t.covering;
        auto* widget = page->findChild<QWidget*>(target);
        QVERIFY(widget);
        const QString text = qobject_cast<QLineEdit*>(widget) ? qobject_cast<QLineEdit*>(widget)->text() : QString();
        const QString picture = t.picture(QStringLiteral("stage.png"));
        QVERIFY(t.drop(widget, {QUrl::fromLocalFile(picture)}, picture));
        if (canvasShown) {
            QTRY_COMPARE(t.canvas->GetPicturePath(), picture);
            QCOMPARE(t.covering->GetSetup().picturePath, QString());
        } else {
            QTRY_COMPARE(t.covering->GetSetup().picturePath, picture);
            QCOMPARE(t.canvas->GetPicturePath(), QString());
        }
        // The file's name was not typed into the box it was dropped on.
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            QCOMPARE(edit->text(), text);
    }

    // A video opens on the page shown as its "Load video..." opens it: its
    // first frame, with the slider under the source view.
    void videoOpensOnThePageShown_data()
    {
        QTest::addColumn<bool>("canvasShown");
        QTest::addRow("covering") << false;
        QTest::addRow("canvas") << true;
    }
    void videoOpensOnThePageShown()
    {
        QFETCH(bool, canvasShown);
        DropTarget t;
        QVERIFY(t.show());
        if (canvasShown)
            t.window.findChild<QAbstractButton*>(QStringLiteral("pushButtonCanvasMode"))->click();
        const QString clip = t.dir.filePath(QStringLiteral("show opener.mov"));
        VideoClips::Clip made;
        made.container = QStringLiteral("mov");
        QCOMPARE(VideoClips::Make(clip, made), QString());
        QWidget* page = canvasShown ? static_cast<QWidget*>(t.canvas) : t.covering;
        QVERIFY(t.drop(page->findChild<QWidget*>(QStringLiteral("graphicsViewSource")), {QUrl::fromLocalFile(clip)}));
        if (canvasShown) {
            QTRY_VERIFY(t.canvas->ShownVideo());
            QCOMPARE(t.canvas->ShownVideo()->clip->path, clip);
            QVERIFY(!t.covering->ShownVideo());
        } else {
            QTRY_VERIFY(t.covering->ShownVideo());
            QCOMPARE(t.covering->ShownVideo()->clip->path, clip);
            QVERIFY(!t.canvas->ShownVideo());
        }
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("videoFrameBar"))->isVisible());
    }

    // A saved configuration opens as "Load configuration..." opens it.
    void configurationOpens()
    {
        DropTarget t;
        QVERIFY(t.show());
        const QString setup = t.dir.filePath(QStringLiteral("show.dat"));
        {
            MainWindow writer;
            writer.findChild<PAGE_COVERING_OPTION*>()->findChild<QSpinBox*>("spinBoxScreenW")->setValue(4);
            QVERIFY(writer.SaveConfigurationFile(setup));
        }
        QVERIFY(t.drop(t.window.findChild<QAbstractButton*>(QStringLiteral("pushButtonCoveringMode")),
                       {QUrl::fromLocalFile(setup)}));
        QTRY_COMPARE(t.window.ConfigurationFileName(), setup);
        QCOMPARE(t.covering->GetSetup().columns, 4);
        QVERIFY(!t.window.isWindowModified());
    }

    // Several files: the first configuration and the first picture open,
    // and a message names the rest, as on the command line.
    void furtherFilesAreNamed()
    {
        DropTarget t;
        QVERIFY(t.show());
        const QString first = t.picture(QStringLiteral("first.png"));
        const QString second = t.picture(QStringLiteral("second.png"));
        TestSupport::MessageBoxCatcher boxes;
        QVERIFY(t.drop(t.covering, {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
        QTRY_COMPARE(boxes.seen().size(), 1);
        QCOMPARE(t.covering->GetSetup().picturePath, first);
        QVERIFY(boxes.texts().first().contains(QDir::toNativeSeparators(second)));
    }

    // What is not a local file is not taken: a web address, plain text.
    void otherDragsAreNotTaken_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::addRow("web address") << QList<QUrl>{QUrl(QStringLiteral("https://example.invalid/a.png"))}
                                     << QString();
        QTest::addRow("a file and a web address")
            << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")),
                           QUrl(QStringLiteral("https://example.invalid/b.png"))}
            << QString();
        QTest::addRow("text") << QList<QUrl>() << QStringLiteral("/tmp/a.png");
    }

    void otherDragsAreNotTaken()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        DropTarget t;
        QVERIFY(t.show());
        QVERIFY(!t.drop(t.covering->findChild<QGraphicsView*>(QStringLiteral("graphicsViewSource")), urls, text));
        QCoreApplication::processEvents();
        QCOMPARE(t.covering->GetSetup().picturePath, QString());
        QVERIFY(!t.window.isWindowModified());
    }
};

QTEST_MAIN(TestFileDrop)
#include "tst_filedrop.moc"
