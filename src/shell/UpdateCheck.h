#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QIODevice;

// The program's own version, also the version assumed when the update
// document offers none.
QString ProgramVersion();

// Where the update document lives on the given server (scheme and host).
QUrl UpdateDocumentUrl(const QString& i_ServerUrl);

// What the walk over the update document found.
struct UpdateDocument
{
    QString id;
    QString name;
    QString version = ProgramVersion();
    QString url;
};

// Reads "Id", "Name", "Version" and "Url" as far as the walk reaches them. The
// walk enters unknown elements instead of skipping them and stops at the first
// end tag it meets outside a recognised element, so documents from older
// servers are read exactly as they always were.
UpdateDocument ReadUpdateDocument(QIODevice* i_Device);
UpdateDocument ReadUpdateDocument(const QByteArray& i_Data);

// Versions compare as text, case-folded character by character, not number by
// number: "02.00.10" and "2.0" are both newer than "02.00.05".
bool IsVersionNewer(const QString& i_Version, const QString& i_Than);

// What one reply with a readable document leads to.
struct UpdateReplyOutcome
{
    enum class Box { None, UpToDate, Announcement };
    Box box = Box::None;
    bool storeVersion = false;     // the offered version becomes "LastVersionDisplay"
    bool firstReplyDone = false;   // the new value of the start-up flag
};

// i_IsFirstReplyDone false means the reply is taken as the start-up reply,
// which stays silent unless the version is newer than the one last recorded.
UpdateReplyOutcome DecideUpdateReply(const UpdateDocument& i_Document,
                                     const QString& i_LastVersionDisplay,
                                     bool i_IsFirstReplyDone);

// The rich texts of the two message boxes. The version and the address come
// from the network: both are escaped, and only an http or https address with
// a host becomes a link; otherwise the announcement has no link sentence.
QString UpdateAnnouncementText(const QString& i_Version, const QString& i_Url);
QString UpToDateText();
