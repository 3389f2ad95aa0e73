/*
 * Tests the About dialog through its widgets: fixed size and texts, link markup, where links lead,
 * and the licence files it copies into the temporary folder. One URL recorder lives as long as the
 * test object, so opened addresses end in a list instead of a browser. TMPDIR points at a folder
 * of the test's own, and init() empties both folder and list before each test. Most link tests
 * click a label with the mouse, then compare the recorded addresses and the files on disk; the
 * last test opens the dialog from the main window's action.
 */
#include "shell/About.h"
#include "shell/MainWindow.h"
#include "support/DialogDriver.h"
#include "support/TestSupport.h"

#include "BuildSettings.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Receives the addresses the program asks the desktop to open.
namespace {

// The recorder takes over just these schemes; an address with another one would still go to the
// real desktop.
const QStringList kSchemes = {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"),
                              QStringLiteral("mailto")};

// The exact markup expected in the dialog's labels. Passing both strings to one arg() call
// replaces them in a single pass, so a percent sequence inside an address is not taken for a
// placeholder.
QString link(const QString& i_Href, const QString& i_Text)
{
    return QStringLiteral("<a href=\"%1\"><span style=\" text-decoration: underline; color:#0095ff;\">%2</span></a>")
        .arg(i_Href, i_Text);
}

// A file that cannot be opened gives the same empty array as an empty file, so a comparison of two
// results proves something only if one is known to have content.
QByteArray contents(const QString& i_Path)
{
    QFile file(i_Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Clicks a label's one link, near its start: the long address may wrap, and
// every line of a label that holds only the link starts inside it.
void clickLink(QLabel* i_Label, const QString& i_Text)
{
    const int x = i_Label->contentsRect().left() + i_Label->fontMetrics().horizontalAdvance(i_Text.left(2));
    QTest::mouseClick(i_Label, Qt::LeftButton, Qt::NoModifier, QPoint(x, i_Label->height() / 2));
}

// The Qt source address the dialog links to in this build.
QString qtSource()
{
    return QtSourceAddress(QStringLiteral(SLICORA_QT_SOURCE_URL), QString::fromLatin1(qVersion()));
}

// The mode bits of a path itself, not of what a link there points to.
int ownMode(const QString& i_Path)
{
    struct stat status {};
    // -1 has every bit set, so a missing file also fails a check that no write bit is left: -1 &
    // 0222 is 0222, not 0.
    return lstat(QFile::encodeName(i_Path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// Follows links, unlike ownMode(). The mask drops the file type and keeps the permission bits:
// 0100440 for a regular file becomes 0440.
int mode(const QString& i_Path)
{
    struct stat status {};
    return stat(QFile::encodeName(i_Path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

} // namespace

// A slot ending in _data supplies the rows for the test of the same name. init() runs before every
// row, so no row sees the files or addresses of another.
class TestAbout : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_TempDir;
    TestSupport::UrlRecorder m_Opened{kSchemes};

    // The dialog as the About action makes it.
    static About* makeDialog()
    {
        // The dialog gets no parent, so the caller owns it; the tests hold it in a QScopedPointer.
        return new About(QStringLiteral("NV Slicora"), QStringLiteral("02.00.05"),
                         QPixmap(QStringLiteral(":/icons/icone-about.png")), QStringLiteral("#0095ff"),
                         QStringLiteral(":/Licenses/"), nullptr);
    }

    // Lists neither folders nor hidden files, so an empty result speaks only of visible files.
    QStringList tempFiles() const { return QDir(m_TempDir.path()).entryList(QDir::Files); }

private Q_SLOTS:
    void initTestCase()
    {
        TestSupport::PrepareMainWindowTests();
        // The licence copies go to the system's temporary folder, which is
        // this test's own from here on.
        QVERIFY(m_TempDir.isValid());
        // On Unix QDir::tempPath() looks at TMPDIR on each call, so setting it here reaches every
        // dialog made later. Canonical paths are compared because a folder on the way may itself
        // be a link.
        qputenv("TMPDIR", QFile::encodeName(m_TempDir.path()));
        QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(m_TempDir.path()).canonicalPath());
    }

    void init()
    {
        m_Opened.urls.clear();
        // Links are removed themselves, folders with what they hold.
        const QDir temp(m_TempDir.path());
        // QDir::System makes the listing include links that point to nothing; without it such a
        // leftover would stay for the next test.
        for (const QFileInfo& entry :
             temp.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
            // isDir() follows links, so a link to a folder has to be told apart first: removing it
            // recursively would reach into the folder it points to.
            if (entry.isDir() && !entry.isSymLink())
                QVERIFY(QDir(entry.filePath()).removeRecursively());
            else
                QVERIFY(QFile::remove(entry.filePath()));
        }
    }

    void showsProductAtFixedSize()
    {
        QScopedPointer<About> dialog(makeDialog());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));

        QCOMPARE(dialog->windowTitle(), QStringLiteral("About"));
        QCOMPARE(dialog->size(), QSize(550, 350));
        // Equal minimum and maximum sizes are what keeps the window from being resized.
        QCOMPARE(dialog->minimumSize(), QSize(550, 350));
        QCOMPARE(dialog->maximumSize(), QSize(550, 350));
        // Qt 5 gives dialogs this hint by default, so the dialog has to take it away itself.
        QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));

        // Labels are found by object name, so these names must stay in step with the dialog's
        // form: findChild() gives null for an unknown one.
        const auto text = [&](const char* name) { return dialog->findChild<QLabel*>(name)->text(); };
        QCOMPARE(text("labelProductNameTitle"), QStringLiteral("NV Slicora"));
        QCOMPARE(text("label_4"), QStringLiteral("Version:"));
        QCOMPARE(text("label_Version"), QStringLiteral("02.00.05"));
        QCOMPARE(text("label_3"), QStringLiteral("Copyright (C) 2017-2026 Norvane. All rights reserved."));
        QCOMPARE(text("labelOpenSourceTile"), QStringLiteral("Open Source Components / Libraries"));
        QCOMPARE(text("label_9"), QStringLiteral("Copyright (C) 2017 The Qt Company Ltd."));
        // The notice names the Qt the program runs with.
        QCOMPARE(text("label_11"), QStringLiteral("The source code for Qt %1 is available from Qt Company Ltd here:")
                                       .arg(QString::fromLatin1(qVersion())));
        QCOMPARE(text("label_13"), QStringLiteral("It is also available on request from "));

        // The picture is scaled into the icon label once the dialog is shown.
        auto* icon = dialog->findChild<QLabel*>("label");
        const QSize shown = icon->pixmap(Qt::ReturnByValue).size();
        QVERIFY(!shown.isEmpty());
        // The picture may not exceed the label on either side and has to fill it on at least one,
        // as scaling with kept proportions gives: 200 x 100 in an 80 x 80 label becomes 80 x 40.
        QVERIFY(shown.width() <= icon->width() && shown.height() <= icon->height());
        QVERIFY(shown.width() == icon->width() || shown.height() == icon->height());

        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok);
    }

    void linksAreUnderlinedInLinkColour_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");

        const QString source = qtSource();
        QTest::addRow("Qt site") << "label_QT5" << link(SLICORA_QT_SITE_URL, "Qt5 Library");
        QTest::addRow("LGPL") << "label_LGPL" << link("#browse_LGPL", "(LPGL v3)");
        QTest::addRow("Qt source") << "label_QT5Code" << link(source, source.mid(source.indexOf("://") + 3));
        // The two literals are joined at compile time, so the build setting has to be a string
        // literal.
        QTest::addRow("support") << "label_NV_techsupport" << link("mailto:" SLICORA_SUPPORT_MAIL, "Norvane");
        QTest::addRow("EULA") << "label_EULA" << link("#browse_EULA", "View End-User License Agreement");
        QTest::addRow("font licence") << "label_FontLicence" << link("#browse_DejaVu", "(Bitstream Vera licence)");
    }

    void linksAreUnderlinedInLinkColour()
    {
        QFETCH(QString, label);
        QScopedPointer<About> dialog(makeDialog());
        QTEST(dialog->findChild<QLabel*>(label)->text(), "text");
    }

    void qtSourceAddressFollowsTheRunningQt_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("qtVersion");
        QTest::addColumn<QString>("address");

        // {version} stands for the whole version and {series} for its first two parts.
        const QString byDefault = QStringLiteral("https://download.qt.io/archive/qt/{series}/{version}/single/");
        QTest::addRow("default, 5.15.8") << byDefault << "5.15.8"
                                         << "https://download.qt.io/archive/qt/5.15/5.15.8/single/";
        // A patch number of two digits shows that the series is cut at the second dot: dropping
        // the last two characters would work for 5.15.8 but leave "5.15." here.
        QTest::addRow("default, 5.15.10") << byDefault << "5.15.10"
                                          << "https://download.qt.io/archive/qt/5.15/5.15.10/single/";
        // Each placeholder has to be replaced wherever it occurs, not just the first time.
        QTest::addRow("archive named twice") << "https://q.invalid/{series}/qt-src-{version}-{version}.tar.xz"
                                             << "5.15.8" << "https://q.invalid/5.15/qt-src-5.15.8-5.15.8.tar.xz";
        // An address without placeholders comes back unchanged, whatever Qt is running.
        QTest::addRow("fixed address")
            << "https://download.qt.io/archive/qt/5.8/5.8.0/single/qt-everywhere-opensource-src-5.8.0.tar.gz"
            << "5.15.8"
            << "https://download.qt.io/archive/qt/5.8/5.8.0/single/qt-everywhere-opensource-src-5.8.0.tar.gz";
    }

    void qtSourceAddressFollowsTheRunningQt()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, qtVersion);
        QTEST(QtSourceAddress(pattern, qtVersion), "address");
    }

    void defaultQtSourceIsTheRunningQts()
    {
        const QString byDefault = QStringLiteral("https://download.qt.io/archive/qt/{series}/{version}/single/");
        // The expected address can be spelled out only for the default pattern, so a build with
        // another one skips the test.
        if (QStringLiteral(SLICORA_QT_SOURCE_URL) != byDefault)
            QSKIP("This build sets its own Qt source address.");
        const QString version = QString::fromLatin1(qVersion());
        QScopedPointer<About> dialog(makeDialog());
        // section() with parts 0 to 1 turns 5.15.8 into 5.15. The quotes around the address make
        // it match the whole href, not just the beginning of a longer one.
        QVERIFY(dialog->findChild<QLabel*>("label_QT5Code")->text().contains(
            QStringLiteral("\"https://download.qt.io/archive/qt/%1/%2/single/\"")
                .arg(version.section(QLatin1Char('.'), 0, 1), version)));
    }

    void externalLinksAreOpenedByTheirLabels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QUrl>("url");

        const QString source = qtSource();
        QTest::addRow("Qt site") << "label_QT5" << "Qt5 Library" << QUrl(SLICORA_QT_SITE_URL);
        QTest::addRow("Qt source") << "label_QT5Code" << source.mid(source.indexOf("://") + 3) << QUrl(source);
        QTest::addRow("support") << "label_NV_techsupport" << "Norvane" << QUrl("mailto:" SLICORA_SUPPORT_MAIL);
    }

    void externalLinksAreOpenedByTheirLabels()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QScopedPointer<About> dialog(makeDialog());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        auto* linkLabel = dialog->findChild<QLabel*>(label);
        // A label set up like this hands the address to QDesktopServices itself, where the
        // recorder receives it, instead of emitting linkActivated.
        QVERIFY(linkLabel->openExternalLinks());

        clickLink(linkLabel, shown);
        // Exactly one address: a click handled by both the label and the dialog would show up as
        // two.
        QCOMPARE(m_Opened.urls.size(), 1);
        QTEST(m_Opened.urls.first(), "url");
        QVERIFY(tempFiles().isEmpty());
        // Nothing ties the label to the licence handler (disconnect reports
        // whether there was a connection).
        QVERIFY(!QObject::disconnect(linkLabel, SIGNAL(linkActivated(QString)), dialog.data(),
                                     SLOT(onLinkActivated(QString))));
    }

    void licenceLinksOpenFreshCopies_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("fileName");

        QTest::addRow("EULA") << "label_EULA" << "View End-User License Agreement" << "NV_EULA.html";
        QTest::addRow("LGPL") << "label_LGPL" << "(LPGL v3)" << "lgpl.html";
        QTest::addRow("font licence") << "label_FontLicence" << "(Bitstream Vera licence)" << "dejavu.html";
    }

    void licenceLinksOpenFreshCopies()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QFETCH(QString, fileName);
        const QString target = QDir(m_TempDir.path()).filePath(fileName);
        // The expected content comes from the program's own resources. It must not be empty, since
        // a missing resource and a missing copy would then compare as equal.
        const QByteArray resource = contents(QStringLiteral(":/Licenses/") + fileName);
        QVERIFY(!resource.isEmpty());

        // A read-only leftover of an earlier run.
        {
            // The block closes the file, so "stale" is on disk before the permissions change.
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("stale");
        }
        // An ordinary user cannot open this file for writing, so the dialog has to do more than
        // write over it.
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadUser));

        QScopedPointer<About> dialog(makeDialog());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        auto* linkLabel = dialog->findChild<QLabel*>(label);

        clickLink(linkLabel, shown);
        QCOMPARE(contents(target), resource);
        QCOMPARE(m_Opened.urls, QList<QUrl>{QUrl::fromLocalFile(target)});

        // The copy just made is read-only too, and is replaced again.
        QVERIFY(!(QFile::permissions(target) & QFileDevice::WriteOwner));
        // The copy is made writable just long enough to change it. With other content in it, the
        // second click shows whether the file is really copied again or merely opened.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        {
            QFile changed(target);
            QVERIFY(changed.open(QIODevice::WriteOnly));
            changed.write("changed");
        }
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadUser);
        clickLink(linkLabel, shown);
        QCOMPARE(contents(target), resource);
        // The list is not cleared between the clicks, so 2 means one address for each.
        QCOMPARE(m_Opened.urls.size(), 2);
        // Both clicks used the same name; a copy under another one would be listed here too.
        QCOMPARE(tempFiles(), QStringList{fileName});
        QVERIFY(dialog->isVisible());
    }

    // Whatever had the copy's name before (planted there by anyone who may
    // write into the temporary folder) is replaced or passed by, never
    // followed: what it points to keeps its mode and its content.
    void licenceCopyNeverFollowsWhatHadItsName_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("nameTaken"); // the copy goes under a unique name

        // A link can be removed whatever it points to, so in the three link rows the copy is
        // expected under its plain name.
        QTest::addRow("link to a read-only file") << "file link" << false;
        QTest::addRow("link to a read-only folder") << "folder link" << false;
        QTest::addRow("link to nothing yet") << "dangling link" << false;
        // With a file inside, the folder cannot simply be removed, so the copy has to take another
        // name.
        QTest::addRow("folder that cannot be removed") << "folder" << true;
    }

    void licenceCopyNeverFollowsWhatHadItsName()
    {
        QFETCH(QString, planted);
        QFETCH(bool, nameTaken);
        // Since TMPDIR is set, this folder is itself made inside m_TempDir, beside the licence
        // copy. It goes with its contents when the test function returns.
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString name = QDir(m_TempDir.path()).filePath(QStringLiteral("lgpl.html"));
        const QString victimFile = elsewhere.filePath(QStringLiteral("victim.html"));
        const QString victimFolder = elsewhere.filePath(QStringLiteral("victim"));
        const QString absent = elsewhere.filePath(QStringLiteral("absent.html"));
        {
            QFile victim(victimFile);
            QVERIFY(victim.open(QIODevice::WriteOnly));
            victim.write("victim");
        }
        // The modes 0440 for the file and 0500 for the folder let the checks below notice a change
        // of permissions made through a link.
        QVERIFY(QFile::setPermissions(victimFile, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        QVERIFY(QDir().mkdir(victimFolder));
        QVERIFY(QFile::setPermissions(victimFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        if (planted == QLatin1String("file link"))
            QVERIFY(QFile::link(victimFile, name));
        else if (planted == QLatin1String("folder link"))
            QVERIFY(QFile::link(victimFolder, name));
        else if (planted == QLatin1String("dangling link"))
            QVERIFY(QFile::link(absent, name));
        else {
            // The file inside keeps a plain rmdir from succeeding and shows later that the folder
            // was left alone.
            QVERIFY(QDir().mkdir(name));
            QFile inside(QDir(name).filePath(QStringLiteral("kept")));
            QVERIFY(inside.open(QIODevice::WriteOnly));
        }

        QScopedPointer<About> dialog(makeDialog());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        clickLink(dialog->findChild<QLabel*>("label_LGPL"), QStringLiteral("(LPGL v3)"));

        // A write or a change of mode that went through the planted link would have altered these
        // targets.
        QCOMPARE(mode(victimFile), 0440);
        QCOMPARE(contents(victimFile), QByteArray("victim"));
        QCOMPARE(mode(victimFolder), 0500);
        // Hidden and system entries are counted as well, so a copy dropped into the folder under
        // any name is noticed.
        QVERIFY(QDir(victimFolder).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
        // Writing through the dangling link would have created this file.
        QVERIFY(!QFileInfo::exists(absent));

        QCOMPARE(m_Opened.urls.size(), 1);
        const QString opened = m_Opened.urls.first().toLocalFile();
        // Under either name the copy has to be in the temporary folder. absolutePath() does not
        // resolve links, so both sides are compared as written.
        QCOMPARE(QFileInfo(opened).absolutePath(), QFileInfo(name).absolutePath());
        if (nameTaken) {
            // Only the beginning and the ending of the substitute name are fixed; what comes
            // between is left open.
            QVERIFY(QFileInfo(opened).fileName().startsWith(QStringLiteral("lgpl-")));
            QVERIFY(opened.endsWith(QStringLiteral(".html")));
            QVERIFY(QFileInfo::exists(QDir(name).filePath(QStringLiteral("kept"))));
        } else {
            QCOMPARE(opened, name);
        }
        QVERIFY(!QFileInfo(opened).isSymLink());
        // 0222 are the write bits of owner, group and others, read from the copy itself because
        // ownMode() does not follow links.
        QCOMPARE(ownMode(opened) & 0222, 0);
        QCOMPARE(contents(opened), contents(QStringLiteral(":/Licenses/lgpl.html")));
    }

    // A copy that cannot be written is not opened: the user is told why, and
    // no partial copy is left behind.
    void licenceCopyThatCannotBeWrittenIsReported()
    {
        QScopedPointer<About> dialog(makeDialog());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        // Must exist before the click: the warning is modal, and clickLink() returns only after
        // the catcher has closed it.
        TestSupport::MessageBoxCatcher catcher;
        {
            // The limit holds just for the click and is lifted before the checks. It relies on the
            // licence being longer than 100 bytes, so that the copy breaks off.
            TestSupport::FileSizeLimit fullDisk(100);
            QVERIFY(fullDisk.isActive());
            clickLink(dialog->findChild<QLabel*>("label_LGPL"), QStringLiteral("(LPGL v3)"));
        }
        QVERIFY(m_Opened.urls.isEmpty());
        QVERIFY(tempFiles().isEmpty());
        QCOMPARE(catcher.seen().size(), 1);
        QCOMPARE(catcher.seen().first().icon, QMessageBox::Warning);
        QCOMPARE(catcher.seen().first().title, QStringLiteral("NV Slicora"));
        // "File too large" is the system's text for EFBIG, the error of a write past the limit.
        QCOMPARE(catcher.texts().first(),
                 QStringLiteral("The licence could not be copied into the temporary folder, so it is not shown.\n"
                                "%1: File too large")
                     .arg(QDir(m_TempDir.path()).filePath(QStringLiteral("lgpl.html"))));
    }

    void otherLinksCopyNothing()
    {
        QScopedPointer<About> dialog(makeDialog());
        // Called by name, as a label's signal would reach it. The first address differs from a
        // real one only in letter case, the second names a file instead of a link. A true result
        // says only that the slot was found and called, so the effects are checked below.
        QVERIFY(QMetaObject::invokeMethod(dialog.data(), "onLinkActivated",
                                          Q_ARG(QString, QStringLiteral("#browse_eula"))));
        QVERIFY(QMetaObject::invokeMethod(dialog.data(), "onLinkActivated",
                                          Q_ARG(QString, QStringLiteral("../NV_EULA.html"))));
        QVERIFY(tempFiles().isEmpty());
        QVERIFY(m_Opened.urls.isEmpty());
    }

    void aboutActionRunsStyledDialogOnce_data()
    {
        QTest::addColumn<QString>("closedBy");
        QTest::addRow("OK") << "ok";
        QTest::addRow("Escape") << "escape";
        QTest::addRow("close") << "close";
    }

    void aboutActionRunsStyledDialogOnce()
    {
        QFETCH(QString, closedBy);
        MainWindow window;
        // A QPointer turns null when its object is deleted, which is how the end of the dialog is
        // seen without touching it.
        QPointer<About> seen;
        QString styleSheet;
        bool wasModal = false;
        // What the checks need is copied inside this callback, because the dialog is expected to
        // be deleted by the time trigger() returns.
        TestSupport::DialogDriver<About> close([&](About* dialog) {
            seen = dialog;
            wasModal = dialog->isModal();
            styleSheet = dialog->styleSheet();
            if (closedBy == QLatin1String("ok"))
                QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                                  Qt::LeftButton);
            else if (closedBy == QLatin1String("escape"))
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->close();
        });
        window.findChild<QAction*>("actionAbout_NV_Slicora")->trigger();
        QCOMPARE(close.count(), 1);
        QCOMPARE(close.leftOpen(), 0);
        QVERIFY(wasModal);
        QVERIFY(styleSheet.contains(QStringLiteral("QDialog")));
        QVERIFY(seen.isNull()); // deleted once closed
        // The window must not keep closed dialogs as children, or each use of the action would add
        // one.
        QVERIFY(window.findChildren<About*>().isEmpty());
    }
};

// Makes a QApplication, so the guard against stray dialogs watches these tests as well.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
