/*
 * Drives the About dialog with real clicks and checks its texts, its layout, the addresses it
 * opens and the licence copies it makes. The whole program shares one temporary folder, which
 * initTestCase makes the system's temporary folder, and one recorder that catches opened addresses
 * in place of the desktop. init() empties both before each test row, so a row sees only its own
 * files and addresses. Most tests build the dialog directly through makeDialog(); the last one
 * goes through the main window's action. Licence copies are compared with the resources under
 * :/Licenses/.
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
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

extern "C" {
#include <libavutil/avutil.h>
}

// Receives the addresses the program asks the desktop to open.
namespace {

// An address whose scheme is missing here would go to the real desktop. Licence copies are opened
// as file addresses, the support link as mailto.
const QStringList kSchemes = {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"),
                              QStringLiteral("mailto")};

// The rich text expected in a label, compared character by character, blanks in the style
// included. Both values go into one arg() call, so a percent sign followed by a digit in the
// address is not taken for a placeholder.
QString link(const QString& i_Href, const QString& i_Text)
{
    return QStringLiteral("<a href=\"%1\"><span style=\" text-decoration: underline; color:#0095ff;\">%2</span></a>")
        .arg(i_Href, i_Text);
}

// An empty file and one that cannot be opened give the same empty array, so a comparison only
// tells something when one side is known to hold text.
QByteArray contents(const QString& i_Path)
{
    QFile file(i_Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Clicks a label's one link, near its start: the long address may wrap, and
// every line of a label that holds only the link starts inside it.
void clickLink(QLabel* i_Label, const QString& i_Text)
{
    // Two characters in is past the label's edge and still within the first word of the link.
    const int x = i_Label->contentsRect().left() + i_Label->fontMetrics().horizontalAdvance(i_Text.left(2));
    QTest::mouseClick(i_Label, Qt::LeftButton, Qt::NoModifier, QPoint(x, i_Label->height() / 2));
}

// The Qt source address the dialog links to in this build.
QString qtSource()
{
    // The pattern is fixed when the test is built, but the version is that of the Qt library
    // loaded at run time.
    return QtSourceAddress(QStringLiteral(SLICORA_QT_SOURCE_URL), QString::fromLatin1(qVersion()));
}

// The mode bits of a path itself, not of what a link there points to.
int ownMode(const QString& i_Path)
{
    // Permission bits only, without the file type. A missing path gives -1, which has every bit
    // set, so a check that no write bit is there fails for it as well.
    struct stat status {};
    return lstat(QFile::encodeName(i_Path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// Follows links, unlike ownMode(); it is used on the files and folders that planted links point
// to.
int mode(const QString& i_Path)
{
    struct stat status {};
    return stat(QFile::encodeName(i_Path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// A document's text as a reader sees it: tags left out, entities read, every
// run of blanks one space.
QString readerText(const QByteArray& i_Html)
{
    QString text = QString::fromUtf8(i_Html);
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    // The ampersand comes last, so that "&amp;lt;" ends as "&lt;" and is not read a second time
    // into "<".
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#x27;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text.simplified();
}

// The documents a licence document links beside it, in its order.
QStringList linkedDocuments(const QByteArray& i_Html)
{
    QStringList names;
    QRegularExpressionMatchIterator links =
        QRegularExpression(QStringLiteral("href=\"([^\"#:/]+)\"")).globalMatch(QString::fromUtf8(i_Html));
    while (links.hasNext())
        names << links.next().captured(1);
    return names;
}

} // namespace

// A test with a _data twin runs once for each row of it, with init() before each run.
class TestAbout : public QObject
{
    Q_OBJECT

private:
    // Made together with the test object, before TMPDIR is changed, so it lies in the system's
    // usual temporary folder and does not contain itself.
    QTemporaryDir m_TempDir;
    // Lives as long as the test object, so no test can start a browser or mail program by a link;
    // only its list is cleared between rows.
    TestSupport::UrlRecorder m_Opened{kSchemes};

    // The dialog as the About action makes it.
    static About* makeDialog()
    {
        // There is no parent, so the caller owns the dialog; the tests hold it in a
        // QScopedPointer, which also deletes it when a failed check returns early.
        return new About(QStringLiteral("NV Slicora"), QStringLiteral("02.00.05"),
                         QPixmap(QStringLiteral(":/icons/icone-about.png")), QStringLiteral("#0095ff"),
                         QStringLiteral(":/Licenses/"), nullptr);
    }

    // QDir sorts by name without regard to case, so "NV_EULA.html" comes after "lgpl.html";
    // expected lists have to follow that order. Folders are not listed.
    QStringList tempFiles() const { return QDir(m_TempDir.path()).entryList(QDir::Files); }

private Q_SLOTS:
    void initTestCase()
    {
        TestSupport::PrepareMainWindowTests();
        // The licence copies go to the system's temporary folder, which is
        // this test's own from here on.
        QVERIFY(m_TempDir.isValid());
        // On Unix QDir::tempPath() reads TMPDIR at each call, so the change reaches the dialog's
        // code too.
        qputenv("TMPDIR", QFile::encodeName(m_TempDir.path()));
        // Canonical paths, because the temporary folder may itself be reached through a link, and
        // the same folder could then have two spellings.
        QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(m_TempDir.path()).canonicalPath());
    }

    void init()
    {
        m_Opened.urls.clear();
        // Links are removed themselves, folders with what they hold.
        const QDir temp(m_TempDir.path());
        // QDir::System is needed for links to nothing, which a listing otherwise leaves out; a
        // leftover one would disturb the next row.
        for (const QFileInfo& entry :
             temp.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
            // isDir() looks through a link, so a link to a folder would pass it. Without the
            // second condition the contents of the folder it points to would be deleted.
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
        // A size equal to both its minimum and its maximum is one the user cannot change.
        QCOMPARE(dialog->size(), QSize(550, 420));
        QCOMPARE(dialog->minimumSize(), QSize(550, 420));
        QCOMPARE(dialog->maximumSize(), QSize(550, 420));
        QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));

        const auto text = [&](const char* name) { return dialog->findChild<QLabel*>(name)->text(); };
        QCOMPARE(text("labelProductNameTitle"), QStringLiteral("NV Slicora"));
        QCOMPARE(text("label_4"), QStringLiteral("Version:"));
        QCOMPARE(text("label_Version"), QStringLiteral("02.00.05"));
        QCOMPARE(text("label_3"), QStringLiteral("Copyright (C) 2017-2026 Norvane."));
        QCOMPARE(text("labelOpenSourceTile"), QStringLiteral("Open Source Components / Libraries"));
        QCOMPARE(text("label_9"), QStringLiteral("Copyright (C) 2017 The Qt Company Ltd."));
        // The notice names the Qt the program runs with.
        QCOMPARE(text("label_11"), QStringLiteral("The source code for Qt %1 is available from Qt Company Ltd here:")
                                       .arg(QString::fromLatin1(qVersion())));
        // FFmpeg's libraries are named with the release the program runs with.
        QCOMPARE(text("label_FFmpegNotice"),
                 QStringLiteral("%1, LGPL 2.1+ with GPL 2+ parts").arg(QString::fromUtf8(av_version_info())));
        QCOMPARE(text("label_FFmpegSourceText"),
                 QStringLiteral("The source code for FFmpeg is available here:"));
        QCOMPARE(text("label_13"),
                 QStringLiteral("Both, and NV Slicora's source code, are also available on request from "));

        // The picture is scaled into the icon label once the dialog is shown.
        auto* icon = dialog->findChild<QLabel*>("label");
        const QSize shown = icon->pixmap(Qt::ReturnByValue).size();
        QVERIFY(!shown.isEmpty());
        // A picture scaled with its proportions kept fits both ways and fills one of them: a
        // square one in a label of 100 x 80 would be shown at 80 x 80.
        QVERIFY(shown.width() <= icon->width() && shown.height() <= icon->height());
        QVERIFY(shown.width() == icon->width() || shown.height() == icon->height());

        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok);
    }

    // Every text fits at the dialog's fixed size, as the About action styles
    // it: each label whole inside the dialog, none over another, none cut
    // short. The style sheet asks for Arial, which a system may only have a
    // stand-in for; DejaVu Sans is the widest stand-in likely.
    void textFitsTheFixedSize_data()
    {
        QTest::addColumn<QString>("arial");
        QTest::addRow("the system's Arial") << "";
        QTest::addRow("DejaVu Sans for Arial") << "DejaVu Sans";
    }

    void textFitsTheFixedSize()
    {
        QFETCH(QString, arial);
        // Font substitutions hold for the whole process, so they are noted here and put back for
        // the tests that follow.
        const QStringList substitutes = QFont::substitutes(QStringLiteral("Arial"));
        // Runs however the function ends, also when a failed check or QSKIP returns early.
        const auto restore = qScopeGuard([&] {
            QFont::removeSubstitutions(QStringLiteral("Arial"));
            if (!substitutes.isEmpty())
                QFont::insertSubstitutions(QStringLiteral("Arial"), substitutes);
        });
        if (!arial.isEmpty()) {
            if (!QFontDatabase().families().contains(arial))
                QSKIP("DejaVu Sans is not installed (Debian: fonts-dejavu-core).");
            // insertSubstitution() appends to the list, so an entry already there would be
            // preferred over the new one.
            QFont::removeSubstitutions(QStringLiteral("Arial"));
            QFont::insertSubstitution(QStringLiteral("Arial"), arial);
        }
        QScopedPointer<About> dialog(makeDialog());
        // The sheet is set before the dialog is shown and measured, because its fonts decide how
        // much room the texts need.
        QFile styleSheet(QStringLiteral(":/style sheet/StyleSheet_Windows.css"));
        QVERIFY(styleSheet.open(QIODevice::ReadOnly | QIODevice::Text));
        dialog->setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        // QFontInfo tells which font is really used, while the label's font only tells what was
        // asked for; this shows that the substitution took effect.
        if (!arial.isEmpty())
            QCOMPARE(QFontInfo(dialog->findChild<QLabel*>("label_13")->font()).family(), arial);

        // The areas of the labels passed so far. Each label is compared with the earlier ones
        // only, which covers every pair once.
        QList<QRect> taken;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            // Translated into the dialog's coordinates, since a label's own position counts from
            // its direct parent, and areas under different parents could not be compared.
            const QRect area(label->mapTo(dialog.data(), QPoint(0, 0)), label->size());
            const QByteArray name = label->objectName().toLatin1();
            QVERIFY2(dialog->rect().contains(area), name.constData());
            for (const QRect& other : taken)
                QVERIFY2(!other.intersects(area), name.constData());
            taken << area;
            // A wrapping label needs enough height for its given width; its size hint may assume
            // another width. Other text labels have to reach their hint both ways. Labels with a
            // picture are left out, as the picture is scaled to them.
            if (label->wordWrap()) {
                QVERIFY2(label->height() >= label->heightForWidth(label->width()), name.constData());
            } else if (label->pixmap(Qt::ReturnByValue).isNull()) {
                QVERIFY2(label->width() >= label->sizeHint().width(), name.constData());
                QVERIFY2(label->height() >= label->sizeHint().height(), name.constData());
            }
        }
    }

    void linksAreUnderlinedInLinkColour_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");

        const QString source = qtSource();
        QTest::addRow("Qt site") << "label_QT5" << link(SLICORA_QT_SITE_URL, "Qt5 Library");
        QTest::addRow("LGPL") << "label_LGPL" << link("#browse_LGPL", "(LPGL v3)");
        QTest::addRow("Qt source") << "label_QT5Code" << link(source, source.mid(source.indexOf("://") + 3));
        QTest::addRow("support") << "label_NV_techsupport" << link("mailto:" SLICORA_SUPPORT_MAIL, "Norvane");
        QTest::addRow("program licence") << "label_EULA" << link("#browse_EULA", "View licence (GNU GPL 3 or later)");
        QTest::addRow("GPL") << "label_GPL" << link("#browse_GPL", "(GNU GPL v3)");
        QTest::addRow("font licence") << "label_FontLicence" << link("#browse_DejaVu", "(Bitstream Vera licence)");
        QTest::addRow("FFmpeg site") << "label_FFmpeg" << link(SLICORA_FFMPEG_SITE_URL, "FFmpeg libraries");
        const QString ffmpegSource = QStringLiteral(SLICORA_FFMPEG_SOURCE_URL);
        QTest::addRow("FFmpeg source") << "label_FFmpegCode"
                                       << link(ffmpegSource, ffmpegSource.mid(ffmpegSource.indexOf("://") + 3));
    }

    void linksAreUnderlinedInLinkColour()
    {
        // The label is looked up by its object name, and its whole rich text is compared, so
        // address, colour and shown words are checked together.
        QFETCH(QString, label);
        QScopedPointer<About> dialog(makeDialog());
        QTEST(dialog->findChild<QLabel*>(label)->text(), "text");
    }

    void qtSourceAddressFollowsTheRunningQt_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("qtVersion");
        QTest::addColumn<QString>("address");

        // {series} stands for the first two parts of the version and {version} for all of it, as
        // the expected addresses below show.
        const QString byDefault = QStringLiteral("https://download.qt.io/archive/qt/{series}/{version}/single/");
        QTest::addRow("default, 5.15.8") << byDefault << "5.15.8"
                                         << "https://download.qt.io/archive/qt/5.15/5.15.8/single/";
        // A two-digit last part shows that the series is found by the dots and not by a number of
        // characters: 5.15.10 still gives 5.15.
        QTest::addRow("default, 5.15.10") << byDefault << "5.15.10"
                                          << "https://download.qt.io/archive/qt/5.15/5.15.10/single/";
        // Every occurrence of a placeholder is filled in, not just the first.
        QTest::addRow("archive named twice") << "https://q.invalid/{series}/qt-src-{version}-{version}.tar.xz"
                                             << "5.15.8" << "https://q.invalid/5.15/qt-src-5.15.8-5.15.8.tar.xz";
        // An address without placeholders comes back unchanged, even though it names another Qt
        // than the version passed in.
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
        // A packager may point the build at another address; the check below would then fail
        // without anything being wrong.
        if (QStringLiteral(SLICORA_QT_SOURCE_URL) != byDefault)
            QSKIP("This build sets its own Qt source address.");
        const QString version = QString::fromLatin1(qVersion());
        QScopedPointer<About> dialog(makeDialog());
        // The quotes are part of the text searched for, so the whole address has to match and not
        // only its beginning. section() takes parts 0 to 1, which makes 5.15 of 5.15.8.
        QVERIFY(dialog->findChild<QLabel*>("label_QT5Code")->text().contains(
            QStringLiteral("\"https://download.qt.io/archive/qt/%1/%2/single/\"")
                .arg(version.section(QLatin1Char('.'), 0, 1), version)));
    }

    void externalLinksAreOpenedByTheirLabels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QUrl>("url");

        // The second column is the text as shown, which clickLink() measures to find its spot; the
        // third is the address that has to arrive at the recorder.
        const QString source = qtSource();
        QTest::addRow("Qt site") << "label_QT5" << "Qt5 Library" << QUrl(SLICORA_QT_SITE_URL);
        QTest::addRow("Qt source") << "label_QT5Code" << source.mid(source.indexOf("://") + 3) << QUrl(source);
        QTest::addRow("support") << "label_NV_techsupport" << "Norvane" << QUrl("mailto:" SLICORA_SUPPORT_MAIL);
        QTest::addRow("FFmpeg site") << "label_FFmpeg" << "FFmpeg libraries" << QUrl(SLICORA_FFMPEG_SITE_URL);
        const QString ffmpegSource = QStringLiteral(SLICORA_FFMPEG_SOURCE_URL);
        QTest::addRow("FFmpeg source") << "label_FFmpegCode" << ffmpegSource.mid(ffmpegSource.indexOf("://") + 3)
                                       << QUrl(ffmpegSource);
    }

    void externalLinksAreOpenedByTheirLabels()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QScopedPointer<About> dialog(makeDialog());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        auto* linkLabel = dialog->findChild<QLabel*>(label);
        // With this set, QLabel hands the address to QDesktopServices itself instead of emitting
        // linkActivated, and the recorder's handler receives it.
        QVERIFY(linkLabel->openExternalLinks());

        clickLink(linkLabel, shown);
        // Exactly one: a second entry would mean that both the label and the dialog had acted on
        // the click.
        QCOMPARE(m_Opened.urls.size(), 1);
        QTEST(m_Opened.urls.first(), "url");
        // An external link makes no licence copy.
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
        QTest::addColumn<QStringList>("files"); // in the temporary folder afterwards

        // The program's licence links the licence texts, which go beside it.
        QTest::addRow("program licence") << "label_EULA" << "View licence (GNU GPL 3 or later)" << "NV_EULA.html"
                                         << QStringList{"dejavu.html", "gpl.html", "lgpl.html", "NV_EULA.html"};
        QTest::addRow("GPL") << "label_GPL" << "(GNU GPL v3)" << "gpl.html" << QStringList{"gpl.html"};
        QTest::addRow("LGPL") << "label_LGPL" << "(LPGL v3)" << "lgpl.html" << QStringList{"lgpl.html"};
        QTest::addRow("font licence") << "label_FontLicence" << "(Bitstream Vera licence)" << "dejavu.html"
                                      << QStringList{"dejavu.html"};
    }

    void licenceLinksOpenFreshCopies()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QFETCH(QString, fileName);
        QFETCH(QStringList, files);
        const QString target = QDir(m_TempDir.path()).filePath(fileName);
        const QByteArray resource = contents(QStringLiteral(":/Licenses/") + fileName);
        // contents() gives an empty array for a missing resource, and an equally empty copy would
        // then pass the comparison below.
        QVERIFY(!resource.isEmpty());

        // A read-only leftover of an earlier run.
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("stale");
        }
        // Overwriting this file in place would fail for an ordinary user, so the click only
        // succeeds if the copy gets past a read-only file of the same name.
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadUser));

        QScopedPointer<About> dialog(makeDialog());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        auto* linkLabel = dialog->findChild<QLabel*>(label);

        clickLink(linkLabel, shown);
        // No waiting is needed: the click is delivered directly, and the copy and its opening are
        // finished when it returns.
        QCOMPARE(contents(target), resource);
        QCOMPARE(m_Opened.urls, QList<QUrl>{QUrl::fromLocalFile(target)});

        // The copy just made is read-only too, and is replaced again.
        QVERIFY(!(QFile::permissions(target) & QFileDevice::WriteOwner));
        // The test itself has to write to the copy, so it is made writable for a moment and
        // read-only again afterwards; the second click then meets the same state as the first.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        {
            QFile changed(target);
            QVERIFY(changed.open(QIODevice::WriteOnly));
            changed.write("changed");
        }
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadUser);
        clickLink(linkLabel, shown);
        // The changed text is gone, so a copy is made at each click and not only at the first.
        QCOMPARE(contents(target), resource);
        QCOMPARE(m_Opened.urls.size(), 2);
        // An exact list, so a temporary or renamed file left over from either click would show.
        QCOMPARE(tempFiles(), files);
        QVERIFY(dialog->isVisible());
    }

    // Whatever had the copy's name before (planted there by anyone who may
    // write into the temporary folder) is replaced or passed by, never
    // followed: what it points to keeps its mode and its content.
    void licenceCopyNeverFollowsWhatHadItsName_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("nameTaken"); // the copy goes under a unique name

        QTest::addRow("link to a read-only file") << "file link" << false;
        QTest::addRow("link to a read-only folder") << "folder link" << false;
        QTest::addRow("link to nothing yet") << "dangling link" << false;
        // The folder holds a file, so it cannot be removed as an empty one could, and the copy has
        // to take another name.
        QTest::addRow("folder that cannot be removed") << "folder" << true;
    }

    void licenceCopyNeverFollowsWhatHadItsName()
    {
        QFETCH(QString, planted);
        QFETCH(bool, nameTaken);
        // Outside the temporary folder, so that anything changed in here can only have been
        // reached through a planted link.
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
        // The modes 0440 here and 0500 for the folder below are compared again after the click; a
        // change of permissions that went through a link would alter them.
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
            // The file inside both keeps the folder from being removed and shows afterwards that
            // its content was left alone.
            QVERIFY(QDir().mkdir(name));
            QFile inside(QDir(name).filePath(QStringLiteral("kept")));
            QVERIFY(inside.open(QIODevice::WriteOnly));
        }

        QScopedPointer<About> dialog(makeDialog());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        clickLink(dialog->findChild<QLabel*>("label_LGPL"), QStringLiteral("(LPGL v3)"));

        QCOMPARE(mode(victimFile), 0440);
        QCOMPARE(contents(victimFile), QByteArray("victim"));
        QCOMPARE(mode(victimFolder), 0500);
        // The filter lists hidden entries and links to nothing too, so whatever was written
        // through the folder link would be found.
        QVERIFY(QDir(victimFolder).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(!QFileInfo::exists(absent));

        QCOMPARE(m_Opened.urls.size(), 1);
        const QString opened = m_Opened.urls.first().toLocalFile();
        // Even under another name the copy has to be in the same folder, since the name alone is
        // what was taken.
        QCOMPARE(QFileInfo(opened).absolutePath(), QFileInfo(name).absolutePath());
        if (nameTaken) {
            // The unique part goes between the base name and the suffix, so the copy still ends in
            // .html and is opened as a web page.
            QVERIFY(QFileInfo(opened).fileName().startsWith(QStringLiteral("lgpl-")));
            QVERIFY(opened.endsWith(QStringLiteral(".html")));
            QVERIFY(QFileInfo::exists(QDir(name).filePath(QStringLiteral("kept"))));
        } else {
            QCOMPARE(opened, name);
        }
        QVERIFY(!QFileInfo(opened).isSymLink());
        // 0222 covers the write bits of owner, group and others; the copy has none of them.
        QCOMPARE(ownMode(opened) & 0222, 0);
        QCOMPARE(contents(opened), contents(QStringLiteral(":/Licenses/lgpl.html")));
    }

    // A copy that cannot be written is not opened: the user is told why, and
    // no partial copy is left behind.
    void licenceCopyThatCannotBeWrittenIsReported_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("failed"); // the copy named in the message

        QTest::addRow("LGPL") << "label_LGPL" << "(LPGL v3)" << "lgpl.html";
        // The texts it links are copied first: the document is not opened
        // without them.
        QTest::addRow("program licence") << "label_EULA" << "View licence (GNU GPL 3 or later)" << "gpl.html";
    }

    void licenceCopyThatCannotBeWrittenIsReported()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        // For the program's licence this is gpl.html, the first of the texts the document links,
        // so the failure comes before the document itself is reached.
        QFETCH(QString, failed);
        QScopedPointer<About> dialog(makeDialog());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        // Has to exist before the click: the click only returns once the message box is closed,
        // and the catcher is what closes it.
        TestSupport::MessageBoxCatcher catcher;
        {
            // A hundred bytes is far less than a licence text, so the copy fails after it was
            // begun. The block ends the limit before the checks, as it holds for every file the
            // process writes, a test log included.
            TestSupport::FileSizeLimit fullDisk(100);
            QVERIFY(fullDisk.isActive());
            clickLink(dialog->findChild<QLabel*>(label), shown);
        }
        QVERIFY(m_Opened.urls.isEmpty());
        // Also tells that the partial copy was removed, since its first bytes could be written.
        QVERIFY(tempFiles().isEmpty());
        QCOMPARE(catcher.seen().size(), 1);
        QCOMPARE(catcher.seen().first().icon, QMessageBox::Warning);
        QCOMPARE(catcher.seen().first().title, QStringLiteral("NV Slicora"));
        // The last words are the system's text for EFBIG, the error a write past the FileSizeLimit
        // gives; a disk that is really full would be reported in other words.
        QCOMPARE(catcher.texts().first(),
                 QStringLiteral("The licence could not be copied into the temporary folder, so it is not shown.\n"
                                "%1: File too large")
                     .arg(QDir(m_TempDir.path()).filePath(failed)));
    }

    // The program's licence document, in the maker's words: GPL 3 or later,
    // where the source is, and what else the program carries under which
    // licence.
    void programLicenceStatesItsTerms_data()
    {
        // Each row is a passage as readerText() gives it, with single blanks and real quotes and
        // angle brackets, wherever the document breaks its lines.
        QTest::addColumn<QString>("said");

        QTest::addRow("holder") << "Copyright (C) 2017-2026 Norvane";
        QTest::addRow("GPL 3 or later")
            << "NV Slicora is free software: you can redistribute it and/or modify it under the terms of the "
               "GNU General Public License as published by the Free Software Foundation, either version 3 of "
               "the License, or (at your option) any later version.";
        QTest::addRow("no warranty")
            << "NV Slicora is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; without "
               "even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.";
        QTest::addRow("licence text") << "You should have received a copy of the GNU General Public License along "
                                         "with NV Slicora. If not, see <https://www.gnu.org/licenses/>.";
        QTest::addRow("source") << "The complete source code of every version of NV Slicora";
        QTest::addRow("Qt") << "The Qt 5 libraries (The Qt Company Ltd., https://www.qt.io/), under the GNU "
                               "Lesser General Public License version 3";
        QTest::addRow("FFmpeg LGPL") << "FFmpeg is under the GNU Lesser General Public License version 2.1 or later";
        QTest::addRow("FFmpeg GPL parts") << "Debian builds these libraries with parts under the GNU General Public "
                                             "License version 2 or later";
        QTest::addRow("FFmpeg source") << "Their source code is at https://ffmpeg.org/ and in Debian's source "
                                          "package \"ffmpeg\"";
        QTest::addRow("font") << "The DejaVu Sans Bold font";
        QTest::addRow("font licence") << "under the Bitstream Vera Fonts licence";
    }

    void programLicenceStatesItsTerms()
    {
        QFETCH(QString, said);
        const QString text = readerText(contents(QStringLiteral(":/Licenses/NV_EULA.html")));
        // The whole text goes into the failure message, so that a changed wording can be seen at
        // once.
        QVERIFY2(text.contains(said), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("End-User License Agreement")));
    }

    // The full text of the GPL, version 3, beside the document: Debian's,
    // where this system has it.
    void gplTextIsTheWholeLicence()
    {
        const QByteArray gpl = contents(QStringLiteral(":/Licenses/gpl.html"));
        // Compared as raw bytes, because readerText() would drop the tags and the layout: the text
        // has to stand in one pre element with its line breaks kept.
        QVERIFY(gpl.startsWith("<pre>\n                    GNU GENERAL PUBLIC LICENSE\n"
                               "                       Version 3, 29 June 2007\n"));
        QVERIFY(gpl.endsWith("</pre>\n"));
        const QString text = readerText(gpl);
        QVERIFY(text.contains(QStringLiteral("END OF TERMS AND CONDITIONS")));
        const QByteArray debians = contents(QStringLiteral("/usr/share/common-licenses/GPL-3"));
        // The checks above have already run by now, so only the word-for-word comparison is left
        // out where the file is missing.
        if (debians.isEmpty())
            QSKIP("This system has no /usr/share/common-licenses/GPL-3 to compare with.");
        // Both sides have their blanks reduced, so the words and their order are compared but not
        // the line breaks.
        QCOMPARE(text, QString::fromUtf8(debians).simplified());
    }

    // The program's licence links the licence texts it names; they are
    // copied beside it, and its links lead to those copies, also where a
    // name was taken (never to what held the name).
    void programLicenceLinksLeadToCopiesBesideIt_data()
    {
        QTest::addColumn<QString>("planted"); // at the name of the GPL text
        QTest::addColumn<bool>("nameTaken");

        QTest::addRow("names free") << "" << false;
        QTest::addRow("GPL text's name a link") << "link" << false;
        QTest::addRow("GPL text's name a folder") << "folder" << true;
    }

    void programLicenceLinksLeadToCopiesBesideIt()
    {
        QFETCH(QString, planted);
        QFETCH(bool, nameTaken);
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QDir temp(m_TempDir.path());
        const QString victim = elsewhere.filePath(QStringLiteral("victim.html"));
        {
            // Planted names may lead to this file; its content is compared at the end in every
            // row.
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("victim");
        }
        if (planted == QLatin1String("link")) {
            QVERIFY(QFile::link(victim, temp.filePath(QStringLiteral("gpl.html"))));
        } else if (planted == QLatin1String("folder")) {
            QVERIFY(temp.mkdir(QStringLiteral("gpl.html")));
            QFile inside(temp.filePath(QStringLiteral("gpl.html/kept")));
            QVERIFY(inside.open(QIODevice::WriteOnly));
        }

        QScopedPointer<About> dialog(makeDialog());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        clickLink(dialog->findChild<QLabel*>("label_EULA"), QStringLiteral("View licence (GNU GPL 3 or later)"));

        const QString document = temp.filePath(QStringLiteral("NV_EULA.html"));
        QCOMPARE(m_Opened.urls, QList<QUrl>{QUrl::fromLocalFile(document)});
        const QByteArray resource = contents(QStringLiteral(":/Licenses/NV_EULA.html"));
        const QByteArray copy = contents(document);
        // The names linked in the resource and those linked in the copy are held against each
        // other by position, so the copy has to keep the order of its links.
        const QStringList named = linkedDocuments(resource);
        QCOMPARE(named, (QStringList{"gpl.html", "lgpl.html", "dejavu.html"}));
        const QStringList followed = linkedDocuments(copy);
        QCOMPARE(followed.size(), named.size());
        for (int i = 0; i < named.size(); ++i) {
            const QString target = temp.filePath(followed.at(i));
            // The copy has to be a file of its own, even where a link had its name before.
            QVERIFY2(!QFileInfo(target).isSymLink(), qPrintable(target));
            QCOMPARE(contents(target), contents(QStringLiteral(":/Licenses/") + named.at(i)));
            // A link is renamed exactly when its name was taken. In the folder row the first name
            // differs and the other two stay; in the other rows all three stay.
            QCOMPARE(followed.at(i) != named.at(i), nameTaken && named.at(i) == QLatin1String("gpl.html"));
        }
        if (nameTaken) {
            QVERIFY(followed.first().startsWith(QStringLiteral("gpl-")));
            QVERIFY(followed.first().endsWith(QStringLiteral(".html")));
            QVERIFY(QFileInfo::exists(temp.filePath(QStringLiteral("gpl.html/kept"))));
        } else {
            // When no name had to change, the document is copied byte for byte.
            QCOMPARE(copy, resource);
        }
        QCOMPARE(contents(victim), QByteArray("victim"));
    }

    void otherLinksCopyNothing()
    {
        QScopedPointer<About> dialog(makeDialog());
        // The slot is called by name because no label carries these links. invokeMethod returns
        // false if there is no such slot, so renaming it fails here. This link differs from the
        // real "#browse_EULA" only in case.
        QVERIFY(QMetaObject::invokeMethod(dialog.data(), "onLinkActivated",
                                          Q_ARG(QString, QStringLiteral("#browse_eula"))));
        // A path is not a known link either, so it cannot lead the copying out of the licence
        // folder.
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
        // Becomes null when the dialog is deleted, which the last checks rely on; a plain pointer
        // could not tell.
        QPointer<About> seen;
        QString styleSheet;
        bool wasModal = false;
        // Set up before trigger(), because the results are read right after it returns, with no
        // waiting in between. What the later checks need is noted in here, while the dialog still
        // exists.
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
        // Shows that no dialog stays behind as a child of the window, where each use of the action
        // would add one more.
        QVERIFY(window.findChildren<About*>().isEmpty());
    }
};

// Makes a QApplication before the test object; the stray-dialog guard in TestSupport only starts
// when there is one.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
