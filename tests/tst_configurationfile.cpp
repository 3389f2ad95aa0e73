/*
 * Checks how a window's set-up is written to a configuration file and read back, and what happens
 * when either fails. The plain text functions of ConfigurationFile are tried on their own; the
 * rest drives a real MainWindow on files in a temporary folder. For round trips and refusals,
 * arrangeBothPages gives a window a known state and written() takes that state as JSON, to be
 * compared before and after. A MessageBoxCatcher has to exist before the call that may show a box,
 * since it records the boxes the test then examines.
 */
#include "engine/configuration/ConfigurationFile.h"
#include "shell/MainWindow.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>


class TestConfigurationFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first MainWindow of these tests is built.
    void initTestCase()
    {
        TestSupport::PrepareMainWindowTests();
    }

    // Only the end of the name counts, in any mix of case, and an extension already there is kept
    // as typed. Another extension is not replaced but added to, so "wall.json" becomes
    // "wall.json.dat".
    void datExtension_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written");
        QTest::addRow("no extension") << "/tmp/wall" << "/tmp/wall.dat";
        QTest::addRow("lower case") << "/tmp/wall.dat" << "/tmp/wall.dat";
        QTest::addRow("upper case") << "/tmp/wall.DAT" << "/tmp/wall.DAT";
        QTest::addRow("mixed case") << "/tmp/wall.dAt" << "/tmp/wall.dAt";
        QTest::addRow("other extension after it") << "/tmp/wall.dat.bak" << "/tmp/wall.dat.bak.dat";
        QTest::addRow("other extension") << "/tmp/wall.json" << "/tmp/wall.json.dat";
    }

    void datExtension()
    {
        QFETCH(QString, given);
        QFETCH(QString, written);
        QCOMPARE(ConfigurationFile::WithDatExtension(given), written);
    }

    void parseRootGivesEmptyObjectForAnythingButAnObject_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("array root") << QByteArray("[1, 2, 3]");
        QTest::addRow("not json") << QByteArray("ScreenW=4");
        // The length is given because the data begins with a zero byte, at which a plain C string
        // would end.
        QTest::addRow("binary") << QByteArray("\x00\xff\xfe{\x01", 5);
        QTest::addRow("cut short") << QByteArray("{\"ScreenW\": \"4\"");
        // The brackets are balanced, so the depth is what is tried here: the parser has to give up
        // in an orderly way and not run out of stack.
        QTest::addRow("nested too deep") << QByteArray(5000, '[') + QByteArray(5000, ']');
    }

    void parseRootGivesEmptyObjectForAnythingButAnObject()
    {
        QFETCH(QByteArray, text);
        QVERIFY(ConfigurationFile::ParseRoot(text).isEmpty());
    }

    // The name is passed without its extension, so the test also shows that saving adds ".dat" by
    // itself.
    void savedFileIsIndentedKeyOrderedWithVersion()
    {
        QTemporaryDir dir;
        MainWindow window;
        const QString name = dir.filePath(QStringLiteral("wall"));
        QVERIFY(window.SaveConfigurationFile(name));
        QFile file(name + QStringLiteral(".dat"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        const QJsonObject root = QJsonDocument::fromJson(text).object();
        QCOMPARE(root.value(QStringLiteral("Version")).toString(), QStringLiteral("1.0"));
        // Parsing the text and writing it again must give the same bytes. As QJsonObject keeps its
        // keys sorted, this proves the indentation and the key order in one comparison.
        QCOMPARE(text, QJsonDocument(root).toJson(QJsonDocument::Indented));
        QVERIFY(text.endsWith('\n'));
        QCOMPARE(window.LastConfigurationDir(), dir.path());
    }

    // Saving over an existing file has to be all or nothing: if the new text cannot be written in
    // full, the old one must still be there byte for byte.
    void failedWriteLeavesPreviousFileWhole()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("wall.dat"));
        const QByteArray previous = "{\n    \"Version\": \"1.0\",\n    \"ScreenW\": \"4\"\n}\n";
        {
            // The inner block closes the file, and so flushes it, before the window saves to the
            // same name.
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(previous);
        }
        MainWindow window;

        // Starts as true so that only the result of the save itself can make the later check pass.
        bool saved = true;
        TestSupport::MessageBoxCatcher catcher;
        {
            // No file can grow past 8 bytes while this object lives, which makes the write fail as
            // on a full disk. The block ends it before the results are examined, so that the limit
            // does not get in the way of anything else the test process writes.
            const TestSupport::FileSizeLimit fullDisk(8);
            QVERIFY(fullDisk.isActive());
            saved = window.SaveConfigurationFile(name);
        }

        QVERIFY(!saved);
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), previous);
        // Retries while events are processed, so the box may also appear a little after the save
        // has returned.
        QTRY_COMPARE(catcher.seen().size(), 1);
        QCOMPARE(catcher.seen().first().title, QStringLiteral("NV Slicora"));
        QVERIFY(catcher.seen().first().text.contains(QStringLiteral("wall.dat")));
        QVERIFY(!catcher.seen().first().styleSheet.isEmpty());
        // Nothing but the old file may be left, so a temporary file from the failed attempt would
        // be noticed here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"wall.dat"});
    }

    void saveThatCannotOpenIsShownAndLogged()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("taken.dat"));
        // A folder already has the target's name, so opening it for writing fails whatever the
        // user's rights are.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.dat")));
        MainWindow window;
        TestSupport::MessageBoxCatcher catcher;
        // The expected warning is announced before the call. The test fails if it does not come,
        // which is how the logging is checked.
        QTest::ignoreMessage(QtWarningMsg, "Couldn't open save file.");
        QVERIFY(!window.SaveConfigurationFile(name));
        QCOMPARE(catcher.seen().size(), 1);
        // Plain text keeps a file name with angle brackets or ampersands from being read as
        // markup.
        QCOMPARE(catcher.seen().first().textFormat, Qt::PlainText);
        // The folder is remembered even though nothing was saved.
        QCOMPARE(window.LastConfigurationDir(), dir.path());
    }

    void loadThatCannotOpenIsShownAndRemembersFolder()
    {
        QTemporaryDir dir;
        MainWindow window;
        TestSupport::MessageBoxCatcher catcher;
        // Loading logs the same words as saving, "save file" included, so the text must match them
        // exactly.
        QTest::ignoreMessage(QtWarningMsg, "Couldn't open save file.");
        QVERIFY(!window.LoadConfigurationFile(dir.filePath(QStringLiteral("missing.dat"))));
        QCOMPARE(catcher.seen().size(), 1);
        QVERIFY(catcher.seen().first().text.contains(QStringLiteral("missing.dat")));
        QCOMPARE(window.LastConfigurationDir(), dir.path());
    }

    void hugeFileIsRefusedUnread()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("huge.dat"));
        {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The 300 MiB have a size but no content worth reading, so the refusal has to come
            // from the size alone.
            QVERIFY(file.resize(300LL * 1024 * 1024)); // sparse: costs no disk
        }
        MainWindow window;
        TestSupport::MessageBoxCatcher catcher;
        QVERIFY(!window.LoadConfigurationFile(name));
        QCOMPARE(catcher.seen().size(), 1);
        QVERIFY(catcher.seen().first().text.contains(QStringLiteral("too large")));
    }

    // A set-up on both pages, as a user would make it.
    static void arrangeBothPages(MainWindow& io_Window, const QString& i_Picture)
    {
        // A QVERIFY that fails in this helper returns from the helper only. The calling test is
        // marked as failed but goes on with a window that is partly set up.
        auto* covering = io_Window.findChild<PAGE_COVERING_OPTION*>();
        QVERIFY(covering->loadImage(i_Picture));
        covering->findChild<QSpinBox*>("spinBoxScreenW")->setValue(3);
        covering->findChild<QSpinBox*>("spinBoxScreenH")->setValue(2);
        covering->findChild<QSpinBox*>("spinBoxOutputWidth")->setValue(64);
        covering->findChild<QSpinBox*>("spinBoxOutputHeight")->setValue(48);
        // A negative value, so that a sign lost on the way through the file would show.
        covering->findChild<QSpinBox*>("spinBoxCoveringHorizontal2")->setValue(-7);
        covering->findChild<QLineEdit*>("lineEditBaseName")->setText(QStringLiteral("wall"));

        auto* canvas = io_Window.findChild<PAGE_CANVAS_OPTION*>();
        QVERIFY(canvas->LoadSourceImage(i_Picture));
        auto* add = canvas->findChild<QPushButton*>("pushButtonAddOutput");
        // Each click adds one output. After two of them the second is the selected one, which
        // savedFileHoldsBothPages expects as index 1, counted from zero.
        QTest::mouseClick(add, Qt::LeftButton);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(canvas->GetOutputCount(), 2);
    }

    // Takes the state of both pages without going through a file. Two windows, or one window at
    // two moments, are equal in all that a configuration holds when these objects are equal.
    static QJsonObject written(MainWindow& i_Window)
    {
        QJsonObject root;
        i_Window.WriteConfiguration(root);
        return root;
    }

    void savedFileHoldsBothPages()
    {
        QTemporaryDir dir;
        const QString picture = TestSupport::SaveImage(dir.path(), QStringLiteral("stage.png"),
                                                       TestSupport::MakePatternImage(320, 180));
        MainWindow window;
        arrangeBothPages(window, picture);
        QVERIFY(window.SaveConfigurationFile(dir.filePath(QStringLiteral("set"))));
        QFile file(dir.filePath(QStringLiteral("set.dat")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(root.value(QStringLiteral("Version")), QJsonValue(QStringLiteral("1.0")));
        // The covering page writes its numbers as strings, the canvas page below as real JSON
        // numbers. Comparing QJsonValue objects keeps the two apart, so a change of type fails
        // here even if the number is right.
        QCOMPARE(root.value(QStringLiteral("ScreenW")), QJsonValue(QStringLiteral("3")));
        QCOMPARE(root.value(QStringLiteral("PicturePath")), QJsonValue(picture));
        const QJsonObject canvas = root.value(QStringLiteral("CanvasPage")).toObject();
        QCOMPARE(canvas.value(QStringLiteral("OutputCount")), QJsonValue(2));
        QCOMPARE(canvas.value(QStringLiteral("OutputIndexSelected")), QJsonValue(1));
    }

    void loadGivesBackWhatWasSavedAndRebuildsThePreview()
    {
        QTemporaryDir dir;
        const QString picture = TestSupport::SaveImage(dir.path(), QStringLiteral("stage.png"),
                                                       TestSupport::MakePatternImage(320, 180));
        const QString name = dir.filePath(QStringLiteral("set.dat"));
        // Declared outside the block because the window that saved is destroyed at its end. What
        // the second window shows can then come only from the file.
        QJsonObject saved;
        {
            MainWindow window;
            arrangeBothPages(window, picture);
            QVERIFY(window.SaveConfigurationFile(name));
            saved = written(window);
        }
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Goes to the canvas page before loading, so that a load which switched pages would be
        // caught by the index check below.
        QTest::mouseClick(window.findChild<QPushButton*>("pushButtonCanvasMode"), Qt::LeftButton);
        TestSupport::MessageBoxCatcher catcher;
        QVERIFY(window.LoadConfigurationFile(name));
        // A good file has to load without a single message.
        QVERIFY(catcher.seen().isEmpty());
        QCOMPARE(written(window), saved);
        // The mode shown stays; the covering preview is rebuilt at once.
        QCOMPARE(window.findChild<QStackedWidget*>("stackedWidgetGeneral")->currentIndex(), 1);
        auto* covering = window.findChild<PAGE_COVERING_OPTION*>();
        // The preview items are there with no click on Generate. Save being enabled and Generate
        // disabled shows that the page counts its preview as up to date.
        QCOMPARE(covering->PreviewItems().size(), 3);
        QVERIFY(covering->findChild<QPushButton*>("pushButtonSave")->isEnabled());
        QVERIFY(!covering->findChild<QPushButton*>("pushButtonGenerate")->isEnabled());
    }

    void documentWithoutVersionReadsTheSame()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("old.dat"));
        {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Has no "Version" and only a few members. The first "ScreenW" is a string for the
            // covering page, while "ScreenH" inside "CanvasPage" is a number for the canvas page;
            // each must reach its own spin box.
            file.write("{\"ScreenW\": \"2\", \"OutputW\": \"800\", \"CanvasPage\": {\"ScreenH\": 2000}}");
        }
        MainWindow window;
        QVERIFY(window.LoadConfigurationFile(name));
        QCOMPARE(window.findChild<PAGE_COVERING_OPTION*>()->findChild<QSpinBox*>("spinBoxScreenW")->value(), 2);
        QCOMPARE(window.findChild<PAGE_CANVAS_OPTION*>()->findChild<QSpinBox*>("spinBoxScreenSizeH")->value(), 2000);
    }

    // The reasons are compared word for word, with the byte offset of the JSON parser, so a Qt
    // that words or counts its errors differently would need other rows.
    void notAConfigurationIsRefusedAndChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("text"); // "@SAVED@": a set-up saved by the window
        QTest::addColumn<bool>("utf16");      // the text as a UTF-16 copy, with its byte order mark
        QTest::addColumn<QString>("reason");  // after "The file ... is not a configuration file: "
        QTest::addRow("empty file") << QByteArray() << false << "illegal value at byte 0.";
        QTest::addRow("array") << QByteArray("[]") << false << "it does not hold a JSON object.";
        QTest::addRow("number") << QByteArray("3") << false << "illegal value at byte 1.";
        // The explicit length of 10 keeps the two zero bytes at the end in the data.
        QTest::addRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10) << false
                                << "illegal value at byte 1.";
        // The text is 15 bytes long: one for the brace, nine for the quoted key, two for colon and
        // space, three for the quoted value. The offset 15 is thus the very end, where the closing
        // brace is missing.
        QTest::addRow("cut short") << QByteArray("{\"ScreenW\": \"2\"") << false
                                   << "unterminated string at byte 15.";
        // The marker is replaced in the test, since the set-up exists only once a window has been
        // arranged.
        QTest::addRow("UTF-16 copy of a saved set-up") << QByteArray("@SAVED@") << true
                                                       << "illegal value at byte 1.";
    }

    // A file that is not a set-up is refused with the window's warning box,
    // which names it; neither page loses anything.
    void notAConfigurationIsRefusedAndChangesNothing()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, utf16);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString picture = TestSupport::SaveImage(dir.path(), QStringLiteral("stage.png"),
                                                       TestSupport::MakePatternImage(320, 180));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        arrangeBothPages(window, picture);
        // Taken before the load; the refused file is judged against this state.
        const QJsonObject before = written(window);
        if (text == "@SAVED@")
            text = ConfigurationFile::Serialize(before);
        // Builds the bytes by hand: each UTF-16 unit takes two, so a text of 99 units with its
        // mark in front becomes 200 bytes. The data is a sound set-up, only in an encoding the
        // JSON parser does not read.
        if (utf16) {
            const QString unicode = QChar(QChar::ByteOrderMark) + QString::fromUtf8(text);
            text = QByteArray(reinterpret_cast<const char*>(unicode.utf16()), unicode.size() * 2);
        }
        // Named as a per cent escape, which must show as it is.
        const QString name = dir.filePath(QStringLiteral("odd %1.dat"));
        {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }

        TestSupport::MessageBoxCatcher catcher;
        QVERIFY(!window.LoadConfigurationFile(name));
        // Both values are filled in by a single arg() call. With two calls in a row, the "%1" in
        // the file's own name would be taken for a place to fill, and the expected text would be
        // wrong.
        QCOMPARE(catcher.texts(), QStringList{QStringLiteral("The file %1 is not a configuration file: %2")
                                                  .arg(QDir::toNativeSeparators(name), reason)});
        const TestSupport::SeenMessageBox& box = catcher.seen().first();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("NV Slicora"));
        QCOMPARE(box.textFormat, Qt::PlainText);
        QVERIFY(!box.styleSheet.isEmpty());
        // Compares all that would be saved; the two checks after it look at the pages themselves,
        // at the two outputs and at the 320 x 180 picture still being loaded.
        QCOMPARE(written(window), before);
        QCOMPARE(window.findChild<PAGE_CANVAS_OPTION*>()->GetOutputCount(), 2);
        QCOMPARE(window.findChild<PAGE_COVERING_OPTION*>()->WorkingImage().size(), QSize(320, 180));
    }
};

QTEST_MAIN(TestConfigurationFile)
#include "tst_configurationfile.moc"
