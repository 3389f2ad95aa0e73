#pragma once

#include "engine/export/ExportReport.h"
#include "support/EngineTestSupport.h"

#include <QImage>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>

class QWidget;

namespace TestSupport {

// Keeps QSettings and the standard locations of a test away from the user's
// own; call before the first QSettings is made (initTestCase).
void IsolateUserSettings();

// For tests that build a MainWindow: isolated settings, the type aliases, and
// an update server on a closed local port, so the start-up check fails at once
// and silently instead of reaching out.
void PrepareMainWindowTests();

// While it lives, the modal dialogs i_Answers accepts are the test's to
// answer. Any other one that opens (a box the test did not expect, a dialog
// nobody drives) would wait for a user for ever; it fails the test and is
// rejected instead. Progress dialogs close themselves and are left alone.
class DialogClaim
{
public:
    explicit DialogClaim(std::function<bool(QWidget*)> i_Answers);
    ~DialogClaim();
    DialogClaim(const DialogClaim&) = delete;
    DialogClaim& operator=(const DialogClaim&) = delete;

private:
    int m_Id = 0;
};

// What a modal message box showed before it was closed.
struct SeenMessageBox
{
    QString title;
    QString text;
    QString informativeText; // under the text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat textFormat = Qt::AutoText;
    Qt::TextFormat informativeTextFormat = Qt::AutoText;
    QString styleSheet;
    QMessageBox::StandardButtons buttons;
    bool opensLinks = false; // its text's links go to the desktop's browser
};

// Closes every message box that opens while it lives and records what each
// showed. Use it around a call that may show one or more boxes.
class MessageBoxCatcher
{
public:
    MessageBoxCatcher();
    ~MessageBoxCatcher();
    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

    const QList<SeenMessageBox>& seen() const { return m_Seen; }
    QStringList texts() const;

private:
    void poll();

    DialogClaim m_Claim;
    QTimer m_Timer;
    QList<SeenMessageBox> m_Seen;
};

// Receives the addresses the program asks the desktop to open, for the given
// schemes, while it lives (instead of a browser or file manager starting).
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    explicit UrlRecorder(const QStringList& i_Schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                                          QStringLiteral("file"), QStringLiteral("mailto")});
    ~UrlRecorder() override;

    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& i_Url) { urls.append(i_Url); }

private:
    QStringList m_Schemes;
};

// A full disk, for root as for anyone: while it lives, no file of the process
// can grow past i_Bytes (writes beyond fail instead of raising a signal).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 i_Bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isActive() const { return m_Active; }

private:
    bool m_Active = false;
    unsigned long long m_PreviousCurrent = 0;
    void (*m_PreviousHandler)(int) = nullptr;
};

// The process's standard error (its file descriptor, whatever writes to it)
// goes to the file i_Path from now until restore() or the end of the object.
class StandardErrorTo
{
public:
    explicit StandardErrorTo(const QString& i_Path);
    ~StandardErrorTo();
    StandardErrorTo(const StandardErrorTo&) = delete;
    StandardErrorTo& operator=(const StandardErrorTo&) = delete;

    void restore();

private:
    int m_Saved = -1;
};

// The paths of the files an export could not write, in its order.
QStringList FailedPaths(const ExportReport& i_Report);

} // namespace TestSupport
