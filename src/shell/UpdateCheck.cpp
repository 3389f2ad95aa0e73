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

QString unreadable(const QString& i_Detail)
{
    return QStringLiteral("the reply is not a readable update document (%1)").arg(i_Detail);
}

// Entities are the only way a small document expands into a huge text, and
// an update document has no use for them. They are declared before the root
// element, so the look ends there.
bool declaresEntities(const QByteArray& i_Data)
{
    QXmlStreamReader reader(i_Data);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return !reader.entityDeclarations().isEmpty();
        case QXmlStreamReader::StartElement:
            return false;
        default:
            break;
        }
    }
    return false;
}

// The reader's readNextStartElement and skipCurrentElement, except that they
// stop at the end of the document instead of reading past it into an error.
bool nextStartElement(QXmlStreamReader& io_Reader)
{
    while (io_Reader.readNext() != QXmlStreamReader::Invalid && !io_Reader.isEndDocument()) {
        if (io_Reader.isEndElement())
            return false;
        if (io_Reader.isStartElement())
            return true;
    }
    return false;
}

void skipCurrentElement(QXmlStreamReader& io_Reader)
{
    int depth = 1;
    while (depth > 0 && io_Reader.readNext() != QXmlStreamReader::Invalid && !io_Reader.isEndDocument()) {
        if (io_Reader.isEndElement())
            --depth;
        else if (io_Reader.isStartElement())
            ++depth;
    }
}

// Takes the text of the element whose start tag is current, if it begins with
// character data, and leaves the reader at the end of the current nesting level.
void readElementText(QXmlStreamReader& io_Reader, const QString& i_Name, QString& o_Text)
{
    io_Reader.readNext();
    if (io_Reader.isCharacters()) {
        if (io_Reader.text().size() > kUpdateTextLimit) {
            io_Reader.raiseError(QStringLiteral("the text of <%1> is longer than %2 characters")
                                     .arg(i_Name)
                                     .arg(kUpdateTextLimit));
            return;
        }
        o_Text = io_Reader.text().toString();
    }
    skipCurrentElement(io_Reader);
}

UpdateDocument walk(QXmlStreamReader& io_Reader)
{
    UpdateDocument document;
    io_Reader.readNext();
    while (!io_Reader.atEnd() && nextStartElement(io_Reader)) {
        // After a match the current token is an end tag, so the later tests
        // of the same pass look at that end tag (the Name and Version tests
        // do not ask for a start tag).
        if (io_Reader.isStartElement() && io_Reader.name() == QLatin1String("Id"))
            readElementText(io_Reader, QStringLiteral("Id"), document.id);
        if (io_Reader.name() == QLatin1String("Name"))
            readElementText(io_Reader, QStringLiteral("Name"), document.name);
        if (io_Reader.name() == QLatin1String("Version"))
            readElementText(io_Reader, QStringLiteral("Version"), document.version);
        if (io_Reader.isStartElement() && io_Reader.name() == QLatin1String("Url"))
            readElementText(io_Reader, QStringLiteral("Url"), document.url);
    }
    if (io_Reader.hasError())
        document.failure =
            unreadable(QStringLiteral("line %1: %2").arg(io_Reader.lineNumber()).arg(io_Reader.errorString()));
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

UpdateDocument ReadUpdateDocument(const QByteArray& i_Data)
{
    if (declaresEntities(i_Data)) {
        UpdateDocument refused;
        refused.failure = unreadable(QStringLiteral("it declares entities"));
        return refused;
    }
    QXmlStreamReader reader(i_Data);
    return walk(reader);
}

bool IsVersionNewer(const QString& i_Version, const QString& i_Than)
{
    return QString::compare(i_Version, i_Than, Qt::CaseInsensitive) > 0;
}

UpdateReplyOutcome DecideUpdateReply(const UpdateDocument& i_Document,
                                     const QString& i_LastVersionDisplay, bool i_UserAsked)
{
    UpdateReplyOutcome outcome;
    // An error page delivered as a success, say.
    if (i_Document.failure.isEmpty() && i_Document.id != QLatin1String("1002"))
        outcome.failure = QStringLiteral("the reply is not the update document of NV Slicora");
    else
        outcome.failure = i_Document.failure;
    if (!outcome.failure.isEmpty()) {
        if (i_UserAsked)
            outcome.box = UpdateReplyOutcome::Box::Failure;
        return outcome;
    }

    if (!IsVersionNewer(i_Document.version, ProgramVersion())) {
        if (i_UserAsked)
            outcome.box = UpdateReplyOutcome::Box::UpToDate;
        return outcome;
    }
    // At start-up each newer version is announced once; on request always.
    if (i_UserAsked || IsVersionNewer(i_Document.version, i_LastVersionDisplay))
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

QString UpdateFailureText(const QString& i_Reason)
{
    return QStringLiteral("The update server could not be reached or read: %1.").arg(i_Reason.toHtmlEscaped());
}
