#include "shell/UpdateCheck.h"

#include "BuildSettings.h"

#include <QXmlStreamReader>

QString ProgramVersion()
{
    return QStringLiteral(SLICORA_VERSION_TEXT);
}

QUrl UpdateDocumentUrl(const QString& i_ServerUrl)
{
    // A server address given with a trailing slash must not double it.
    QString server = i_ServerUrl;
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    return QUrl(server + QStringLiteral("/~ftp-xml/product_update_1002.xml"));
}

namespace {

// Takes the text of the element whose start tag is current, if it begins with
// character data, and leaves the reader at the end of the current nesting level.
void readElementText(QXmlStreamReader& io_Reader, QString& o_Text)
{
    io_Reader.readNext();
    if (io_Reader.isCharacters())
        o_Text = io_Reader.text().toString();
    io_Reader.skipCurrentElement();
}

UpdateDocument walk(QXmlStreamReader& io_Reader)
{
    UpdateDocument document;
    io_Reader.readNext();
    while (!io_Reader.atEnd() && io_Reader.readNextStartElement()) {
        // After a match the current token is an end tag, so the later tests
        // of the same pass look at that end tag (the Name and Version tests
        // do not ask for a start tag).
        if (io_Reader.isStartElement() && io_Reader.name() == QLatin1String("Id"))
            readElementText(io_Reader, document.id);
        if (io_Reader.name() == QLatin1String("Name"))
            readElementText(io_Reader, document.name);
        if (io_Reader.name() == QLatin1String("Version"))
            readElementText(io_Reader, document.version);
        if (io_Reader.isStartElement() && io_Reader.name() == QLatin1String("Url"))
            readElementText(io_Reader, document.url);
    }
    return document;
}

// An address the announcement may link to, or an empty string.
QString linkTarget(const QString& i_Url)
{
    const QUrl url(i_Url.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return QString();
    // Fully encoded, the address holds no '<', '>' or '"' any more.
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

UpdateDocument ReadUpdateDocument(QIODevice* i_Device)
{
    QXmlStreamReader reader(i_Device);
    return walk(reader);
}

UpdateDocument ReadUpdateDocument(const QByteArray& i_Data)
{
    QXmlStreamReader reader(i_Data);
    return walk(reader);
}

bool IsVersionNewer(const QString& i_Version, const QString& i_Than)
{
    return QString::compare(i_Version, i_Than, Qt::CaseInsensitive) > 0;
}

UpdateReplyOutcome DecideUpdateReply(const UpdateDocument& i_Document,
                                     const QString& i_LastVersionDisplay,
                                     bool i_IsFirstReplyDone)
{
    UpdateReplyOutcome outcome;
    outcome.firstReplyDone = i_IsFirstReplyDone;
    // A document of another product (or an error page) changes nothing, so a
    // later reply may still be the start-up reply.
    if (i_Document.id != QLatin1String("1002"))
        return outcome;

    outcome.firstReplyDone = true;
    if (!IsVersionNewer(i_Document.version, ProgramVersion())) {
        if (i_IsFirstReplyDone)
            outcome.box = UpdateReplyOutcome::Box::UpToDate;
        return outcome;
    }
    // At start-up each newer version is announced once; on request always.
    if (i_IsFirstReplyDone || IsVersionNewer(i_Document.version, i_LastVersionDisplay))
        outcome.box = UpdateReplyOutcome::Box::Announcement;
    outcome.storeVersion = true;
    return outcome;
}

QString UpdateAnnouncementText(const QString& i_Version, const QString& i_Url)
{
    QString text = QStringLiteral("NV Slicora v") + i_Version.toHtmlEscaped()
        + QStringLiteral(" is available on Norvane website.");
    const QString target = linkTarget(i_Url);
    if (target.isEmpty())
        return text;
    // The href is quoted with apostrophes, which toHtmlEscaped leaves alone.
    const QString href = target.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return text + QStringLiteral(" Please click <a href='") + href
        + QStringLiteral("'>here</a> for more information.");
}

QString UpToDateText()
{
    return QStringLiteral("  Your software is up to date.   ");
}
