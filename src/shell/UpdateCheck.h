#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The program's own version, also the version assumed when the update
// document offers none.
QString ProgramVersion();

// Where the update document lives on the given server (scheme and host).
QUrl UpdateDocumentUrl(const QString& i_ServerUrl);

// Bounds of one update check. A real update document is a few hundred bytes;
// a reply past these is refused rather than read.
constexpr qint64 kUpdateReplyLimit = 64 * 1024; // bytes of the reply's body
constexpr int kUpdateTextLimit = 512;           // characters of each text the walk keeps
constexpr int kUpdateTimeoutMs = 15000;         // the whole exchange, from request to last byte

// What the walk over the update document found.
struct UpdateDocument
{
    QString id;
    QString name;
    QString version = ProgramVersion();
    QString url;
    // Why the server could not be reached or its reply not read; empty when
    // the document was read. The other members are then not to be used.
    QString failure;
};

// Reads "Id", "Name", "Version" and "Url" as far as the walk reaches them. The
// walk enters unknown elements instead of skipping them and stops at the first
// end tag it meets outside a recognised element, so documents from older
// servers are read exactly as they always were. A document the reader cannot
// read that far, one that declares entities (so that a small reply cannot
// expand into a huge text) and one with a text longer than kUpdateTextLimit
// are refused with the reason in "failure".
UpdateDocument ReadUpdateDocument(const QByteArray& i_Data);

// Versions compare as text, case-folded character by character, not number by
// number: "02.00.10" and "2.0" are both newer than "02.00.05".
bool IsVersionNewer(const QString& i_Version, const QString& i_Than);

// What one reply leads to.
struct UpdateReplyOutcome
{
    enum class Box { None, UpToDate, Announcement, Failure };
    Box box = Box::None;
    bool storeVersion = false; // the offered version becomes "LastVersionDisplay"
    QString failure;           // why the check found no answer, for the failure box
};

// i_UserAsked tells a reply to "Check for Updates..." from the one to the
// start-up request. The start-up check is silent unless it finds a version
// newer than the one last recorded; a check the user asked for always
// answers: the announcement, up to date, or why the server could not be
// reached or read (a reply of another product included).
UpdateReplyOutcome DecideUpdateReply(const UpdateDocument& i_Document,
                                     const QString& i_LastVersionDisplay, bool i_UserAsked);

// The rich texts of the message boxes. The version, the address and the
// reason come from the network: all are escaped, and only an http or https
// address with a host becomes a link; otherwise the announcement has no link
// sentence.
QString UpdateAnnouncementText(const QString& i_Version, const QString& i_Url);
QString UpToDateText();
QString UpdateFailureText(const QString& i_Reason);
