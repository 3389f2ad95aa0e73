/*
 * Keeps test programs from touching the user's settings, desktop or patience, mostly through
 * objects that change something process-wide and put it back when they end. A timer started with
 * the application fails the test on a modal dialog that no DialogClaim accepts; claims meet that
 * timer in one shared map. MessageBoxCatcher holds such a claim and closes boxes from a faster
 * timer of its own. The other guards redirect opened addresses, file growth and standard error.
 */
#include "support/TestSupport.h"

#include "engine/shared/Types.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <QProgressDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// A local static is made on first use, so it exists whichever of the timer and a claim asks first.
QMap<int, std::function<bool(QWidget*)>>& claims()
{
    static QMap<int, std::function<bool(QWidget*)>> all;
    return all;
}

// Runs from the application's start in every test program that uses this
// file; it only ever acts on a dialog that no claim answers, so it races
// nothing.
void guardAgainstStrayDialogs()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(50);
    // Timers also fire in the event loop a modal dialog runs, so this gets through while the test
    // is blocked in exec().
    QObject::connect(timer, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || qobject_cast<QProgressDialog*>(modal))
            return;
        for (const auto& answers : qAsConst(claims())) {
            if (answers(modal))
                return;
        }
        QString shown = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            shown += QStringLiteral(": ") + box->text();
        // qFail only records the failure and returns, so the dialog still has to be closed below
        // for the blocked call to come back.
        QTest::qFail(qPrintable(QStringLiteral("a %1 opened that the test does not answer (%2)")
                                    .arg(QString::fromLatin1(modal->metaObject()->className()), shown)),
                     __FILE__, __LINE__);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
    });
    timer->start();
}
Q_COREAPP_STARTUP_FUNCTION(guardAgainstStrayDialogs)

} // namespace

DialogClaim::DialogClaim(std::function<bool(QWidget*)> i_Answers)
{
    static int lastId = 0;
    m_Id = ++lastId;
    claims().insert(m_Id, std::move(i_Answers));
}

DialogClaim::~DialogClaim()
{
    claims().remove(m_Id);
}

void IsolateUserSettings()
{
    // Comes first, because writableLocation() below gives the test location only in test mode.
    QStandardPaths::setTestModeEnabled(true);
    // A settings file of each test process's own, inside the test home (a
    // test may have set HOME), so tests that run at once never see the
    // folders another one remembered.
    const QString parent = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Being static, the folder is made once per process, shared by later calls and removed at
    // exit. The comma makes the parent first, since QTemporaryDir does not create missing parents.
    static QTemporaryDir folder((QDir().mkpath(parent), QDir(parent).filePath(QStringLiteral("slicora-XXXXXX"))));
    if (!folder.isValid())
        qFatal("No settings folder could be made under %s", qPrintable(parent));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
}

void PrepareMainWindowTests()
{
    IsolateUserSettings();
    RegisterTypeAliases();
    MainWindow::SetUpdateServerUrl(QStringLiteral("http://127.0.0.1:1"));
}

MessageBoxCatcher::MessageBoxCatcher()
    : m_Claim([](QWidget* i_Dialog) { return qobject_cast<QMessageBox*>(i_Dialog) != nullptr; })
{
    m_Timer.setInterval(10);
    QObject::connect(&m_Timer, &QTimer::timeout, [this] { poll(); });
    m_Timer.start();
}

MessageBoxCatcher::~MessageBoxCatcher()
{
    m_Timer.stop();
}

void MessageBoxCatcher::poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return;
    SeenMessageBox seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.informativeText = box->informativeText();
    seen.icon = box->icon();
    seen.textFormat = box->textFormat();
    seen.styleSheet = box->styleSheet();
    seen.buttons = box->standardButtons();
    // Qt gives the labels inside a message box these object names. The informative one may be
    // absent; its format then stays AutoText.
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    seen.opensLinks = label && label->openExternalLinks();
    if (const auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        seen.informativeTextFormat = informative->textFormat();
    m_Seen.append(seen);
    // Last, because the code that opened the box may destroy it once exec() returns.
    box->done(QMessageBox::Ok);
}

QStringList MessageBoxCatcher::texts() const
{
    QStringList result;
    for (const SeenMessageBox& box : m_Seen)
        result.append(box.text);
    return result;
}

UrlRecorder::UrlRecorder(const QStringList& i_Schemes)
    : m_Schemes(i_Schemes)
{
    // Qt calls the slot by this name, so open() has to stay a slot taking a QUrl. A scheme has one
    // handler at a time: a second recorder for it would replace the first.
    for (const QString& scheme : m_Schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlRecorder::~UrlRecorder()
{
    for (const QString& scheme : m_Schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

FileSizeLimit::FileSizeLimit(qint64 i_Bytes)
{
    struct rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_PreviousCurrent = limit.rlim_cur;
    // SIGXFSZ would end the process by default; ignored, it lets the write fail with EFBIG. Only
    // the soft limit is lowered, so it can be raised again without privileges.
    m_PreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = rlim_t(i_Bytes);
    m_Active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit limit {};
    // The limit goes back up before the signal handler does, so that no write in between can raise
    // the signal.
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = rlim_t(m_PreviousCurrent);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::signal(SIGXFSZ, m_PreviousHandler);
}

StandardErrorTo::StandardErrorTo(const QString& i_Path)
{
    std::fflush(stderr);
    const int file = ::open(QFile::encodeName(i_Path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0)
        return;
    // Keeps the original stream open for restore(); if the file could not be opened, m_Saved stays
    // -1 and nothing was redirected.
    m_Saved = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
}

StandardErrorTo::~StandardErrorTo()
{
    restore();
}

void StandardErrorTo::restore()
{
    if (m_Saved < 0)
        return;
    // Text still buffered belongs to the file, so it is flushed before the descriptor is switched
    // back.
    std::fflush(stderr);
    ::dup2(m_Saved, STDERR_FILENO);
    ::close(m_Saved);
    m_Saved = -1;
}

QStringList FailedPaths(const ExportReport& i_Report)
{
    QStringList paths;
    for (const ExportReport::Failure& failure : i_Report.failedFiles)
        paths.append(failure.path);
    return paths;
}

} // namespace TestSupport
