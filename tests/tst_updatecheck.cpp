/*
 * Checks the update check in two layers: first the plain functions that build the address, read
 * the document, compare versions, decide on a box and word the announcement, then whole exchanges
 * between a MainWindow and a small HTTP server on loopback. In an exchange the server address and
 * the timeout are set before the window is built, since the window sends its start-up request
 * while it is constructed. UpdateChecks then waits for the replies, a MessageBoxCatcher collects
 * the boxes, and the settings show which version was recorded. Those settings and the static
 * address and timeout outlive a window, so init() clears the settings and resets the timeout
 * before each test.
 */
#include "shell/MainWindow.h"
#include "shell/UpdateCheck.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QtTest>

// Lets the enum be a test data column. The macro has to stand outside any namespace and before the
// first use of the type in a QVariant.
Q_DECLARE_METATYPE(UpdateReplyOutcome::Box)

namespace {

// Spelled out here instead of being derived from UpdateDocumentUrl(), so that a changed path makes
// the exchanges fail.
const QString kDocumentPath = QStringLiteral("/~ftp-xml/product_update_1002.xml");
// The blanks at both ends are part of the text, as the boxes are compared character by character.
const QString kUpToDate = QStringLiteral("  Your software is up to date.   ");

QByteArray document(const QString& i_Version, const QString& i_Id = QStringLiteral("1002"),
                    const QString& i_Url = QStringLiteral("https://www.norvane.invalid/slicora"))
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<Product>\n  <Id>%1</Id>\n  <Name>NV Slicora</Name>\n"
                          "  <Version>%2</Version>\n  <Url>%3</Url>\n</Product>\n")
        .arg(i_Id, i_Version, i_Url.toHtmlEscaped())
        .toUtf8();
}

// The length is taken from the body, so the client can tell a complete reply. Each extra header
// has to bring its own line end, because the blank line that ends the header block follows
// directly.
QByteArray httpResponse(const QByteArray& i_Body, const QByteArray& i_Status = "200 OK",
                        const QByteArray& i_ExtraHeaders = QByteArray())
{
    return "HTTP/1.1 " + i_Status + "\r\nContent-Type: text/xml\r\nContent-Length: "
        + QByteArray::number(i_Body.size()) + "\r\nConnection: close\r\n" + i_ExtraHeaders + "\r\n"
        + i_Body;
}

// A document of i_Size bytes: i_Document with blanks after its root element.
QByteArray paddedTo(const QByteArray& i_Document, qint64 i_Size)
{
    // Blanks after the root element are allowed in XML, so only the size changes and not what is
    // read. The wanted size must not be smaller than the document.
    return i_Document + QByteArray(int(i_Size - i_Document.size()), ' ');
}

// Small, but its version expands to some 70 million characters.
QByteArray entityBomb()
{
    // The entity holds 4000 characters, and about 18,600 references of three bytes each fill the
    // text up to 60000 bytes. That multiplies to roughly 74 million characters.
    QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE P [<!ENTITY a \"" + QByteArray(4000, '9')
        + "\">]>\n<P><Id>1002</Id><Version>";
    // Stops a little past 60000 bytes, below the 64 KiB allowed for a reply, so that the entities
    // and not the size are what the check has to refuse.
    while (bomb.size() < 60000)
        bomb += "&a;";
    return bomb + "</Version></P>\n";
}

QString announcement(const QString& i_Version)
{
    return QStringLiteral("NV Slicora v%1 is available on Norvane website. Please click "
                          "<a href='https://www.norvane.invalid/slicora'>here</a> for more information.")
        .arg(i_Version);
}

// One response of the loopback server: the bytes it sends at once, then how
// the exchange goes on.
struct Response
{
    enum class Then {
        Close,   // closes the connection
        Endless, // sends filler for as long as the client reads
        Trickle, // sends one byte of filler now and then
        Hold,    // sends nothing more and keeps the connection open
    };
    // The meta type system builds values without arguments, so a type used in a test data column
    // needs this constructor.
    Response() = default;
    // Deliberately not explicit: lists of responses are written with plain byte arrays, which then
    // close the connection, or with pairs in braces.
    Response(const QByteArray& i_Bytes, Then i_Then = Then::Close) : bytes(i_Bytes), then(i_Then) {}

    QByteArray bytes;
    Then then = Then::Close;
};

// A web server on loopback that answers each request with the next response
// (the last one repeats).
class CannedHttpServer : public QObject
{
public:
    // The list must hold at least one response, as the last one is what later requests get.
    explicit CannedHttpServer(const QList<Response>& i_Responses) : m_Responses(i_Responses)
    {
        connect(&m_Server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket* socket = m_Server.nextPendingConnection())
                serve(socket);
        });
        // Port 0 lets the system pick a free port, so test programs running side by side do not
        // collide. url() reads the chosen number back.
        m_Server.listen(QHostAddress::LocalHost, 0);
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_Server.serverPort()); }
    const QStringList& paths() const { return m_Paths; }

private:
    // Gathers one request per connection and answers it once its header is complete. The socket
    // deletes itself after it has been disconnected.
    void serve(QTcpSocket* i_Socket)
    {
        connect(i_Socket, &QTcpSocket::disconnected, i_Socket, &QObject::deleteLater);
        connect(i_Socket, &QTcpSocket::readyRead, this, [this, i_Socket] {
            QByteArray& request = m_Pending[i_Socket];
            request += i_Socket->readAll();
            // A request may arrive in several pieces. Only the blank line ends its header, so
            // until then the bytes stay in m_Pending and nothing is sent.
            if (!request.contains("\r\n\r\n"))
                return;
            // A request line such as "GET /a HTTP/1.1" splits at the blanks into the method, the
            // path and the rest, so the path is item 1.
            m_Paths.append(QString::fromLatin1(request.split(' ').value(1)));
            // The reference named request points into this hash and must not be used after the
            // entry is removed.
            m_Pending.remove(i_Socket);
            // The index stops at the last response: with two responses, the first three requests
            // get numbers 0, 1 and 1.
            respond(i_Socket, m_Responses.at(qMin(m_Served++, m_Responses.size() - 1)));
        });
    }

    static void respond(QTcpSocket* i_Socket, const Response& i_Response)
    {
        i_Socket->write(i_Response.bytes);
        switch (i_Response.then) {
        case Response::Then::Close:
            // Qt sends the bytes still waiting in the socket before it closes, so the response is
            // not cut short.
            i_Socket->disconnectFromHost();
            break;
        case Response::Then::Endless: {
            // Kept ahead of the client by a little, so the test's own memory stays small.
            const auto more = [i_Socket] {
                // Refills in blocks of 16 KiB until 64 KiB are waiting, and again each time the
                // socket reports written bytes. A client that stops reading therefore stops the
                // refilling too.
                while (i_Socket->bytesToWrite() < 64 * 1024)
                    i_Socket->write(QByteArray(16 * 1024, 'x'));
            };
            connect(i_Socket, &QTcpSocket::bytesWritten, i_Socket, more);
            more();
            break;
        }
        case Response::Then::Trickle: {
            // The timer is a child of the socket and ends with it. One byte every 10 ms makes some
            // 30 bytes in a deadline of 300 ms, so the size limit is not reached, and a deadline
            // that started afresh with each byte would not run out.
            auto* timer = new QTimer(i_Socket);
            connect(timer, &QTimer::timeout, i_Socket, [i_Socket] { i_Socket->write("x"); });
            timer->start(10);
            break;
        }
        case Response::Then::Hold:
            break;
        }
    }

    QTcpServer m_Server;
    QList<Response> m_Responses;
    // The bytes received so far on each connection whose header is not yet complete.
    QHash<QTcpSocket*, QByteArray> m_Pending;
    QStringList m_Paths;
    // Counts the answered requests and goes on past the length of the list; respond() gets the
    // number capped.
    int m_Served = 0;
};

// The address of a local port where nothing listens.
QString closedPortUrl()
{
    // The system hands out a free port, and closing the server at once leaves a valid number that
    // refuses connections.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

QString failureText(const QString& i_Reason)
{
    return QStringLiteral("The update server could not be reached or read: %1.").arg(i_Reason);
}

// Opens the settings anew, so it sees what the window stored. The result is an invalid QVariant
// when no version was ever recorded, which is how the tests tell "not written" from an empty text.
QVariant storedLastVersion()
{
    return QSettings(QStringLiteral("Norvane"), QStringLiteral("Slicora"))
        .value(QStringLiteral("LastVersionDisplay"));
}

// The update checks of one window. A check is answered when its reply has
// been read and any box for it closed; the window then lets the reply go.
class UpdateChecks
{
public:
    // Create this right after the window and before any waiting. The spy counts only from here on,
    // and the start-up reply can finish as soon as the event loop runs.
    explicit UpdateChecks(MainWindow& i_Window)
        : m_Manager(i_Window.findChild<QNetworkAccessManager*>())
        , m_Finished(m_Manager, &QNetworkAccessManager::finished)
    {
    }

    // Waits until i_Count replies have arrived and every one is answered.
    bool waitForAnswers(int i_Count)
    {
        // The count alone would be too early, as finished() is emitted before the reply has been
        // dealt with. The replies are children of the manager, so none being left means each was
        // read, its box closed and the reply deleted. After 20 seconds the wait gives up and
        // returns false.
        return QTest::qWaitFor(
            [&] { return m_Finished.count() >= i_Count && m_Manager->findChildren<QNetworkReply*>().isEmpty(); },
            20000);
    }

private:
    // Has to stay above the spy: members are initialized in the order they are declared, and the
    // spy is built from this pointer.
    QNetworkAccessManager* m_Manager;
    QSignalSpy m_Finished;
};

} // namespace

// With this in place Qt also accepts a QList of Response as a column type, which the failure rows
// use.
Q_DECLARE_METATYPE(Response)

class TestUpdateCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Home;

private Q_SLOTS:
    void initTestCase()
    {
        // This test writes "LastVersionDisplay": a home of its own keeps
        // other runs of it (other build trees) from sharing the value.
        QVERIFY(m_Home.isValid());
        // Set before the first QSettings object is made, as the place of the settings file depends
        // on it.
        qputenv("HOME", QFile::encodeName(m_Home.path()));
        TestSupport::IsolateUserSettings();
        RegisterTypeAliases();
        // The spy on finished() stores the signal's argument, which it can do only for a
        // registered type.
        qRegisterMetaType<QNetworkReply*>();
    }

    void init()
    {
        // A guard for the clear() below: if the settings were not inside the temporary home, the
        // test stops here and the user's real ones are not wiped.
        QVERIFY(QSettings(QStringLiteral("Norvane"), QStringLiteral("Slicora")).fileName().startsWith(m_Home.path()));
        QSettings settings(QStringLiteral("Norvane"), QStringLiteral("Slicora"));
        settings.clear();
        // Writes the emptied settings out, so that a window built next does not find a version
        // recorded by an earlier test.
        settings.sync();
        // The timeout is static and would otherwise carry over from a row that lowered it to 300
        // ms, making later exchanges fail on a slow machine.
        MainWindow::SetUpdateTimeout(kUpdateTimeoutMs);
    }

    void documentAddressJoinsServerAndPath_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addRow("plain") << "https://updates.example.invalid";
        QTest::addRow("trailing slash") << "https://updates.example.invalid/";
    }

    void documentAddressJoinsServerAndPath()
    {
        QFETCH(QString, server);
        // Both rows expect the same address: exactly one slash between server and path, whether or
        // not the server's text ends in one.
        QCOMPARE(UpdateDocumentUrl(server),
                 QUrl(QStringLiteral("https://updates.example.invalid/~ftp-xml/product_update_1002.xml")));
    }

    void readsDocument_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("failure");

        const QString unreadable = QStringLiteral("the reply is not a readable update document (%1)");
        QTest::addRow("complete") << document("02.00.06") << "1002" << "NV Slicora" << "02.00.06"
                                  << "https://www.norvane.invalid/slicora" << "";
        QTest::addRow("any order")
            << QByteArray("<P><Url>u</Url><Version>3</Version><Name>n</Name><Id>1002</Id></P>")
            << "1002" << "n" << "3" << "u" << "";
        // The reader goes down into unknown elements that contain others. Fields that do not
        // occur, here the name and the address, come back empty.
        QTest::addRow("nested deeper") << QByteArray("<P><Q><Id>1002</Id><Version>3</Version></Q></P>")
                                       << "1002" << "" << "3" << "" << "";
        // An unknown element with nothing but text ends the reading, so the version after it is
        // not seen. An unread version stays at "02.00.05", which the other rows treat as the
        // current one, and so never looks like an update.
        QTest::addRow("leaf element ends the walk")
            << QByteArray("<P><Id>1002</Id><Date>2026</Date><Version>3</Version></P>") << "1002" << ""
            << "02.00.05" << "" << "";
        // The reader goes into Meta and finds the id, but Meta's end tag ends the reading before
        // the version outside it is reached.
        QTest::addRow("end of an entered element ends the walk")
            << QByteArray("<P><Meta><Id>1002</Id></Meta><Version>3</Version></P>") << "1002" << ""
            << "02.00.05" << "" << "";
        // The empty Id does not just give an empty id; what follows it up to the end of P is
        // passed over as well, so the 3 is not read.
        QTest::addRow("empty element skips to the enclosing end")
            << QByteArray("<P><Id/><Version>3</Version></P>") << "" << "" << "02.00.05" << "" << "";
        QTest::addRow("empty root element of a known name") << QByteArray("<Id/>") << "" << "" << "02.00.05" << ""
                                                            << "";
        // Blanks are not trimmed. Such an id is not equal to "1002" and the document is later
        // refused as another product's.
        QTest::addRow("text kept as written") << QByteArray("<P><Id> 1002 </Id></P>") << " 1002 " << ""
                                              << "02.00.05" << "" << "";
        // The numeric reference stands for the digit 0, so 10, 0 and 2 join to "1002" and the text
        // has to be put together from its pieces.
        QTest::addRow("character references") << QByteArray("<P><Id>10&#48;2</Id><Name>A &amp; B</Name></P>")
                                              << "1002" << "A & B" << "02.00.05" << "" << "";
        // 512 characters are still accepted; the next row has 513 and fails.
        QTest::addRow("text at the limit") << QByteArray("<P><Version>" + QByteArray(512, '9') + "</Version></P>")
                                           << "" << "" << QString(512, QLatin1Char('9')) << "" << "";
        QTest::addRow("text past the limit")
            << QByteArray("<P>\n<Id>1002</Id>\n<Version>" + QByteArray(513, '9') + "</Version></P>") << "1002"
            << "" << "02.00.05" << ""
            << unreadable.arg("line 3: the text of <Version> is longer than 512 characters");
        // What was read before the error is returned beside the failure, here even a version of 3.
        // A caller must therefore look at the failure before it uses any field.
        QTest::addRow("cut short") << QByteArray("<P><Id>1002</Id><Version>3</Vers") << "1002" << "" << "3"
                                   << "" << unreadable.arg("line 1: Premature end of document.");
        QTest::addRow("not xml") << QByteArray("<html>404 <b>gone</html>") << "" << "" << "02.00.05" << ""
                                 << unreadable.arg("line 1: Opening and ending tag mismatch.");
        QTest::addRow("empty") << QByteArray() << "" << "" << "02.00.05" << ""
                               << unreadable.arg("line 1: Premature end of document.");
        // The id comes back empty although it precedes the references: the declaration alone is
        // enough to refuse the document before any element is read.
        QTest::addRow("entity bomb") << entityBomb() << "" << "" << "02.00.05" << ""
                                     << unreadable.arg("it declares entities");
        // Here the entity is declared only by way of a parameter entity, and the refusal has to
        // cover that form too.
        QTest::addRow("parameter entities")
            << QByteArray("<!DOCTYPE P [<!ENTITY % p \"<!ENTITY v '9'>\"> %p;]><P><Version>&v;</Version></P>")
            << "" << "" << "02.00.05" << "" << unreadable.arg("it declares entities");
        // The refusal is aimed at entities; a bare document type is read like any other document.
        QTest::addRow("document type without entities")
            << QByteArray("<!DOCTYPE P><P><Id>1002</Id><Version>3</Version></P>") << "1002" << "" << "3" << ""
            << "";
    }

    void readsDocument()
    {
        QFETCH(QByteArray, xml);
        const UpdateDocument read = ReadUpdateDocument(xml);
        // Compared first, so that a row that goes wrong shows the reason and not merely an empty
        // field that follows from it. QTEST takes the expected value from the column of that name.
        QTEST(read.failure, "failure");
        QTEST(read.id, "id");
        QTEST(read.name, "name");
        QTEST(read.version, "version");
        QTEST(read.url, "url");
    }

    void comparesVersionsAsText_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("than");
        QTest::addColumn<bool>("newer");

        QTest::addRow("next patch") << "02.00.06" << "02.00.05" << true;
        QTest::addRow("equal") << "02.00.05" << "02.00.05" << false;
        QTest::addRow("older") << "02.00.04" << "02.00.05" << false;
        // Comparing as text works for numbers because the parts are padded with zeros: "10"
        // against "05" is decided by 1 and 0.
        QTest::addRow("two digits") << "02.00.10" << "02.00.05" << true;
        // The first characters are 2 and 0, so "2.0" counts as newer although it would mean the
        // same release line as a number.
        QTest::addRow("short form sorts by its first character") << "2.0" << "02.00.05" << true;
        // When one text is the beginning of the other, the longer one is the newer.
        QTest::addRow("longer with same start") << "02.00.05.1" << "02.00.05" << true;
        // B and b are equal after folding, so neither is newer than the other.
        QTest::addRow("case folded") << "02.00.0B" << "02.00.0b" << false;
        QTest::addRow("case folded other way") << "02.00.0c" << "02.00.0B" << true;
        QTest::addRow("anything beats nothing recorded") << "02.00.06" << "" << true;
        QTest::addRow("empty is not newer") << "" << "02.00.05" << false;
    }

    void comparesVersionsAsText()
    {
        QFETCH(QString, version);
        QFETCH(QString, than);
        QTEST(IsVersionNewer(version, than), "newer");
    }

    void decidesWhatAReplyShows_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("lastVersionDisplay");
        QTest::addColumn<bool>("userAsked");
        QTest::addColumn<UpdateReplyOutcome::Box>("box");
        QTest::addColumn<bool>("storeVersion");
        QTest::addColumn<QString>("failureAfter");

        using Box = UpdateReplyOutcome::Box;
        const QString otherProduct = QStringLiteral("the reply is not the update document of NV Slicora");
        QTest::addRow("start-up, newer, never recorded")
            << "1002" << "02.00.06" << "" << "" << false << Box::Announcement << true << "";
        // The record only silences the box at start-up. The version is still to be stored, as it
        // is newer than the current one.
        QTest::addRow("start-up, newer, already recorded")
            << "1002" << "02.00.06" << "" << "02.00.06" << false << Box::None << true << "";
        QTest::addRow("start-up, newer than recorded")
            << "1002" << "02.00.07" << "" << "02.00.06" << false << Box::Announcement << true << "";
        // No box, since the offered version does not go beyond the recorded one. It is to be
        // stored all the same, so the record follows the server's last answer and can go down from
        // 7 to 6.
        QTest::addRow("start-up, older than recorded")
            << "1002" << "02.00.06" << "" << "02.00.07" << false << Box::None << true << "";
        // When the user asks, the record plays no part and the announcement is shown again.
        QTest::addRow("request, newer, already recorded")
            << "1002" << "02.00.06" << "" << "02.00.06" << true << Box::Announcement << true << "";
        QTest::addRow("start-up, current") << "1002" << "02.00.05" << "" << "" << false << Box::None << false << "";
        // Up to date is measured against the current version and not against the recorded
        // 02.00.06, and the record is left as it is.
        QTest::addRow("request, current")
            << "1002" << "02.00.05" << "" << "02.00.06" << true << Box::UpToDate << false << "";
        QTest::addRow("request, older") << "1002" << "01.09.99" << "" << "" << true << Box::UpToDate << false << "";
        // The id is judged before the version: 09.00.00 would be newer, but it belongs to another
        // product. At start-up the failure is kept in the result without a box.
        QTest::addRow("start-up, other product")
            << "1003" << "09.00.00" << "" << "" << false << Box::None << false << otherProduct;
        QTest::addRow("request, other product")
            << "1003" << "09.00.00" << "" << "" << true << Box::Failure << false << otherProduct;
        QTest::addRow("request, no id")
            << "" << "09.00.00" << "" << "" << true << Box::Failure << false << otherProduct;
        QTest::addRow("start-up, failed")
            << "" << "02.00.05" << "Connection refused" << "" << false << Box::None << false << "Connection refused";
        QTest::addRow("request, failed")
            << "" << "02.00.05" << "Connection refused" << "" << true << Box::Failure << false << "Connection refused";
        // A failure outweighs the fields read before it. Otherwise a document cut off in the
        // middle could announce a version and have it stored.
        QTest::addRow("request, failed after a newer version was read")
            << "1002" << "09.00.00" << "cut short" << "" << true << Box::Failure << false << "cut short";
    }

    void decidesWhatAReplyShows()
    {
        QFETCH(QString, id);
        QFETCH(QString, version);
        QFETCH(QString, failure);
        QFETCH(QString, lastVersionDisplay);
        QFETCH(bool, userAsked);
        // Filled in by hand, so the decision is tested without the parser and with combinations
        // that a single document would hardly give.
        UpdateDocument document;
        document.id = id;
        document.version = version;
        document.failure = failure;
        const UpdateReplyOutcome outcome = DecideUpdateReply(document, lastVersionDisplay, userAsked);
        QTEST(outcome.box, "box");
        QTEST(outcome.storeVersion, "storeVersion");
        QTEST(outcome.failure, "failureAfter");
    }

    void announcementLinksOnlyToWebAddresses_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("text");

        const QString noLink = QStringLiteral("NV Slicora v02.00.06 is available on Norvane website.");
        QTest::addRow("https") << "02.00.06" << "https://www.norvane.invalid/slicora" << announcement("02.00.06");
        QTest::addRow("http") << "02.00.06" << "http://www.norvane.invalid/a?b=1"
                              << "NV Slicora v02.00.06 is available on Norvane website. Please click "
                                 "<a href='http://www.norvane.invalid/a?b=1'>here</a> for more information.";
        // Two steps show here: the address form turns brackets and the double quote into percent
        // codes, then the HTML escaping handles the ampersand and the single quote. The single
        // quote matters most, as it delimits the href and would end it early.
        QTest::addRow("markup and quotes escaped")
            << "02.00.06" << "https://x.invalid/?a=1&b='><b>x</b>\""
            << "NV Slicora v02.00.06 is available on Norvane website. Please click <a "
               "href='https://x.invalid/?a=1&amp;b=&#39;%3E%3Cb%3Ex%3C/b%3E%22'>here</a> for more information.";
        // The version comes from the server and goes into rich text, so its markup has to appear
        // as plain characters.
        QTest::addRow("version escaped") << "<b>9</b>" << ""
                                         << "NV Slicora v&lt;b&gt;9&lt;/b&gt; is available on Norvane website.";
        QTest::addRow("javascript") << "02.00.06" << "javascript:alert(1)" << noLink;
        QTest::addRow("file") << "02.00.06" << "file:///etc/passwd" << noLink;
        // A web scheme alone is not enough for a link; the address must name a host as well.
        QTest::addRow("no host") << "02.00.06" << "http:slicora" << noLink;
        QTest::addRow("empty") << "02.00.06" << "" << noLink;
        QTest::addRow("unparsable") << "02.00.06" << "http://[::1" << noLink;
        // The address is trimmed before it is judged, unlike the id, since a document may put it
        // on a line of its own.
        QTest::addRow("surrounding blanks") << "02.00.06" << "\n  https://www.norvane.invalid/slicora  \n"
                                            << announcement("02.00.06");
    }

    void announcementLinksOnlyToWebAddresses()
    {
        QFETCH(QString, version);
        QFETCH(QString, url);
        QTEST(UpdateAnnouncementText(version, url), "text");
    }

    // The whole exchange: the window's start-up request, then "Check for
    // Updates...", each answered by a real server on loopback.
    void exchange_data()
    {
        QTest::addColumn<QByteArray>("startupResponse");
        QTest::addColumn<QByteArray>("requestResponse");
        QTest::addColumn<QString>("lastVersionDisplay");
        QTest::addColumn<QStringList>("startupTexts");
        QTest::addColumn<QStringList>("requestTexts");
        QTest::addColumn<QVariant>("lastVersionAfter");

        const QByteArray newer = httpResponse(document("02.00.06"));
        const QByteArray current = httpResponse(document("02.00.05"));
        QTest::addRow("newer, first time")
            << newer << newer << "" << QStringList{announcement("02.00.06")}
            << QStringList{announcement("02.00.06")} << QVariant("02.00.06");
        QTest::addRow("newer, already announced")
            << newer << newer << "02.00.06" << QStringList() << QStringList{announcement("02.00.06")}
            << QVariant("02.00.06");
        // The record is 6 and the start-up reply offers 7, so it is announced and stored. The
        // second reply is the current version, which leaves the 7 in place.
        QTest::addRow("newer than announced")
            << httpResponse(document("02.00.07")) << current << "02.00.06"
            << QStringList{announcement("02.00.07")} << QStringList{kUpToDate} << QVariant("02.00.07");
        // The invalid QVariant means that nothing was stored: a version that is not newer leaves
        // no record.
        QTest::addRow("equal") << current << current << "" << QStringList() << QStringList{kUpToDate}
                               << QVariant();
        QTest::addRow("older") << httpResponse(document("02.00.04")) << httpResponse(document("01.00.00"))
                               << "" << QStringList() << QStringList{kUpToDate} << QVariant();
        QTest::addRow("wrong id, then current")
            << httpResponse(document("02.00.06", "1003")) << current << "" << QStringList() << QStringList{kUpToDate}
            << QVariant();
        // The leading blank in the id is enough to have the document refused, although the version
        // would be newer.
        QTest::addRow("wrong id on request")
            << current << httpResponse(document("02.00.06", " 1002")) << "" << QStringList()
            << QStringList{failureText("the reply is not the update document of NV Slicora")} << QVariant();
        // A reply of exactly the limit is still read; the failure rows have the same document with
        // one byte more.
        QTest::addRow("body at the limit")
            << httpResponse(paddedTo(document("02.00.06"), kUpdateReplyLimit)) << current << ""
            << QStringList{announcement("02.00.06")} << QStringList{kUpToDate} << QVariant("02.00.06");
        // Without a version the reader keeps the current one, so the user is told that the
        // software is up to date and gets no failure.
        QTest::addRow("missing version")
            << current << httpResponse("<P><Id>1002</Id><Name>NV Slicora</Name></P>") << ""
            << QStringList() << QStringList{kUpToDate} << QVariant();
        QTest::addRow("element between id and version")
            << httpResponse("<P><Id>1002</Id><Date>2026-01-01</Date><Version>02.00.06</Version></P>")
            << httpResponse("<P><Id>1002</Id><Date>2026-01-01</Date><Version>02.00.06</Version></P>") << ""
            << QStringList() << QStringList{kUpToDate} << QVariant();
        // The body is a valid document with a newer version, but the error status keeps it from
        // being used. At start-up that stays silent, and nothing is stored.
        QTest::addRow("error status, then current")
            << httpResponse(document("02.00.06"), "404 Not Found") << current << "" << QStringList()
            << QStringList{kUpToDate} << QVariant();
        // The address passes through escaping twice: document() protects it inside the XML, the
        // reader restores it, and the announcement encodes it again for the link.
        QTest::addRow("markup in url")
            << httpResponse(document("02.00.06", "1002", "https://x.invalid/'><img src=a>")) << newer << ""
            << QStringList{"NV Slicora v02.00.06 is available on Norvane website. Please click "
                           "<a href='https://x.invalid/&#39;%3E%3Cimg%20src=a%3E'>here</a> for more information."}
            << QStringList{announcement("02.00.06")} << QVariant("02.00.06");
        // The version is announced and recorded as usual; only the sentence with the link is left
        // out.
        QTest::addRow("script url") << httpResponse(document("02.00.06", "1002", "javascript:alert(1)"))
                                    << newer << ""
                                    << QStringList{"NV Slicora v02.00.06 is available on Norvane website."}
                                    << QStringList{announcement("02.00.06")} << QVariant("02.00.06");
    }

    void exchange()
    {
        QFETCH(QByteArray, startupResponse);
        QFETCH(QByteArray, requestResponse);
        QFETCH(QString, lastVersionDisplay);
        // An empty column leaves the setting absent, as on a first start, instead of storing an
        // empty text.
        if (!lastVersionDisplay.isEmpty())
            QSettings(QStringLiteral("Norvane"), QStringLiteral("Slicora"))
                .setValue(QStringLiteral("LastVersionDisplay"), lastVersionDisplay);

        CannedHttpServer server({startupResponse, requestResponse});
        // The address has to be set before the window is built, because the constructor already
        // sends the first request. The catcher also comes first, so that it is there when the
        // first box opens.
        MainWindow::SetUpdateServerUrl(server.url());
        TestSupport::MessageBoxCatcher catcher;
        MainWindow window;
        UpdateChecks checks(window);

        QVERIFY(checks.waitForAnswers(1));
        QTEST(catcher.texts(), "startupTexts");

        window.findChild<QAction*>("actionCheck_for_Updates")->trigger();
        QVERIFY(checks.waitForAnswers(2));
        QFETCH(QStringList, startupTexts);
        // The catcher goes on collecting over both checks, so the texts expected from the start
        // are skipped and the rest must come from the request.
        QTEST(QStringList(catcher.texts().mid(startupTexts.size())), "requestTexts");
        QTEST(storedLastVersion(), "lastVersionAfter");
        // Two entries prove that each check made exactly one request, and for the expected path.
        QCOMPARE(server.paths(), QStringList({kDocumentPath, kDocumentPath}));
    }

    void announcementIsStyledInformationBox()
    {
        CannedHttpServer server({httpResponse(document("02.00.06"))});
        MainWindow::SetUpdateServerUrl(server.url());
        TestSupport::MessageBoxCatcher boxes;
        MainWindow window;
        UpdateChecks checks(window);
        QVERIFY(checks.waitForAnswers(1));
        QCOMPARE(boxes.seen().size(), 1);
        const TestSupport::SeenMessageBox& box = boxes.seen().first();
        QCOMPARE(box.title, QStringLiteral("NV Slicora"));
        QCOMPARE(box.icon, QMessageBox::Information);
        // Rich text is what makes "here" a link, and it is the reason the parts from the server
        // have to be escaped.
        QCOMPARE(box.textFormat, Qt::RichText);
        QVERIFY(box.styleSheet.contains(QStringLiteral("QMessageBox")));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(box.opensLinks); // "here" goes to the desktop's web browser
    }

    void redirectIsNotFollowed()
    {
        // The redirected-to address would offer a newer version.
        CannedHttpServer server({httpResponse("<html>Moved</html>", "301 Moved Permanently",
                                              "Location: /elsewhere.xml\r\n"),
                                 httpResponse(document("02.00.06"))});
        MainWindow::SetUpdateServerUrl(server.url());
        TestSupport::MessageBoxCatcher catcher;
        MainWindow window;
        UpdateChecks checks(window);
        QVERIFY(checks.waitForAnswers(1));
        // A followed redirection would add a second path and fetch the newer version from the
        // second response. One path, no box and no record show that it did not happen.
        QCOMPARE(server.paths(), QStringList{kDocumentPath});
        QVERIFY(catcher.texts().isEmpty());
        QVERIFY(!storedLastVersion().isValid());
    }

    // Each way a check can fail: silent at start-up, and one warning box in
    // the update boxes' style that says why when the user asked. The silent
    // servers meet a lowered deadline; the others a long one, so that their
    // own reason is the one reported however slow the machine.
    void failureIsToldOnlyWhenAsked_data()
    {
        QTest::addColumn<QList<Response>>("responses"); // none: a port where nothing listens
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("reason");

        // Gives no length and leaves the version open, so the client cannot take the reply as
        // complete while the connection lasts.
        const QByteArray startOfVersion = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n"
                                          "<P><Id>1002</Id><Version>";
        const QString tooLarge = QStringLiteral("the reply is larger than 64 KiB");
        const QString unreadable = QStringLiteral("the reply is not a readable update document (%1)");
        // Longer than the 20 seconds that waitForAnswers() allows, so a row that wrongly runs into
        // its deadline fails in the wait.
        const int longWait = 120000;
        using Then = Response::Then;
        QTest::addRow("nothing listens") << QList<Response>() << longWait << "Connection refused";
        // The message gives the deadline in seconds, so 300 ms appears as 0.3.
        QTest::addRow("never answers") << QList<Response>{{"", Then::Hold}} << 300
                                       << "no complete reply within 0.3 seconds";
        // Data keeps coming here, so the row passes only if the deadline covers the whole reply
        // and not the pause since the last byte.
        QTest::addRow("answers a byte at a time") << QList<Response>{{startOfVersion, Then::Trickle}} << 300
                                                  << "no complete reply within 0.3 seconds";
        QTest::addRow("endless body") << QList<Response>{{startOfVersion, Then::Endless}} << longWait << tooLarge;
        // Announces 1073741824 bytes. The client sees one header block; the second one, at the
        // start of startOfVersion, is already part of the body. The reply has to be given up at
        // the limit and not collected.
        QTest::addRow("1 GiB body")
            << QList<Response>{{"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 1073741824\r\n\r\n"
                                + startOfVersion,
                                Then::Endless}}
            << longWait << tooLarge;
        // 5 << 20 makes 5242880 digits. The size of the reply is checked before its text, so the
        // reason is the 64 KiB and not the 512 characters.
        QTest::addRow("5 MiB version")
            << QList<Response>{httpResponse(document(QString(5 << 20, QLatin1Char('9'))))} << longWait << tooLarge;
        QTest::addRow("one byte past the limit")
            << QList<Response>{httpResponse(paddedTo(document("02.00.06"), kUpdateReplyLimit + 1))} << longWait
            << tooLarge;
        // The marker stands for the server's address, whose port is known only when the test runs;
        // the test fills it in.
        QTest::addRow("error status") << QList<Response>{httpResponse(document("02.00.06"), "500 Internal Server Error")}
                                      << longWait
                                      << "Error transferring %1/~ftp-xml/product_update_1002.xml - server replied: "
                                         "Internal Server Error";
        QTest::addRow("redirection")
            << QList<Response>{httpResponse("<html>Moved</html>", "301 Moved Permanently",
                                            "Location: /elsewhere.xml\r\n")}
            << longWait
            << "the server answers with a redirection (301 Moved Permanently), which the check does not follow";
        QTest::addRow("entity bomb") << QList<Response>{httpResponse(entityBomb())} << longWait
                                     << unreadable.arg("it declares entities");
        // 600 characters pass the size limit but not the text limit. The brackets are escaped
        // because the warning is rich text and would otherwise swallow the tag name.
        QTest::addRow("version past the text limit")
            << QList<Response>{httpResponse(document(QString(600, QLatin1Char('9'))))} << longWait
            << unreadable.arg("line 5: the text of &lt;Version&gt; is longer than 512 characters");
        QTest::addRow("not xml") << QList<Response>{httpResponse("<html>404 <b>gone</html>")} << longWait
                                 << unreadable.arg("line 1: Opening and ending tag mismatch.");
        QTest::addRow("empty body") << QList<Response>{httpResponse("")} << longWait
                                    << unreadable.arg("line 1: Premature end of document.");
    }

    void failureIsToldOnlyWhenAsked()
    {
        QFETCH(QList<Response>, responses);
        QFETCH(int, timeoutMs);
        QFETCH(QString, reason);
        // An empty list must not reach the server class, which needs a last response to repeat; it
        // selects the closed port instead. The pointer is declared before the window and so
        // outlives it.
        QScopedPointer<CannedHttpServer> server(responses.isEmpty() ? nullptr : new CannedHttpServer(responses));
        const QString url = server ? server->url() : closedPortUrl();
        MainWindow::SetUpdateServerUrl(url);
        MainWindow::SetUpdateTimeout(timeoutMs);
        TestSupport::MessageBoxCatcher catcher;
        MainWindow window;
        UpdateChecks checks(window);
        QVERIFY(checks.waitForAnswers(1));
        QVERIFY(catcher.seen().isEmpty());

        window.findChild<QAction*>("actionCheck_for_Updates")->trigger();
        QVERIFY(checks.waitForAnswers(2));
        // Only the reason with a marker left takes the address. Comparing the whole list also
        // proves that the start-up failure added no box of its own.
        QCOMPARE(catcher.texts(), QStringList{failureText(reason.contains("%1") ? reason.arg(url) : reason)});
        const TestSupport::SeenMessageBox& box = catcher.seen().first();
        QCOMPARE(box.title, QStringLiteral("NV Slicora"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.textFormat, Qt::RichText);
        QVERIFY(box.styleSheet.contains(QStringLiteral("QMessageBox")));
        // A failed check must not leave a record, or a later start could keep quiet about a
        // version the user was never shown.
        QVERIFY(!storedLastVersion().isValid());
        if (server)
            QCOMPARE(server->paths(), QStringList({kDocumentPath, kDocumentPath}));
    }

    // A failed start-up check leaves the next request to be answered as usual.
    void checkAfterFailedStartUpAnswers()
    {
        MainWindow::SetUpdateServerUrl(closedPortUrl());
        TestSupport::MessageBoxCatcher catcher;
        MainWindow window;
        UpdateChecks checks(window);
        QVERIFY(checks.waitForAnswers(1));

        CannedHttpServer server({httpResponse(document("02.00.05"))});
        // The address is changed while the window lives, so this also relies on the window reading
        // it for each check and not just when it is built.
        MainWindow::SetUpdateServerUrl(server.url());
        window.findChild<QAction*>("actionCheck_for_Updates")->trigger();
        QVERIFY(checks.waitForAnswers(2));
        QCOMPARE(catcher.texts(), QStringList{kUpToDate});
    }

    void requestBeforeStartupReplyAnswersOnce()
    {
        CannedHttpServer server({httpResponse(document("02.00.05"))});
        MainWindow::SetUpdateServerUrl(server.url());
        TestSupport::MessageBoxCatcher catcher;
        MainWindow window;
        UpdateChecks checks(window);
        // Triggered before the event loop has run, so the start-up reply is still on its way. Two
        // replies arrive, but only the one the user asked for may show a box.
        window.findChild<QAction*>("actionCheck_for_Updates")->trigger();
        QVERIFY(checks.waitForAnswers(2));
        QCOMPARE(catcher.texts(), QStringList{kUpToDate});
    }

    // "Check for updates at start-up": on at first; turned off, the next
    // window asks nothing when it starts, and "Check for Updates..." still
    // answers.
    void startUpCheckCanBeTurnedOff()
    {
        CannedHttpServer server({httpResponse(document("02.00.05"))});
        MainWindow::SetUpdateServerUrl(server.url());
        TestSupport::MessageBoxCatcher catcher;
        {
            MainWindow window;
            auto* atStart = window.findChild<QAction*>("actionCheckUpdatesAtStart");
            QVERIFY(atStart && atStart->isCheckable() && atStart->isChecked());
            // Counted without waiting: the request made by the constructor is still a child of the
            // manager at this point.
            QCOMPARE(window.findChild<QNetworkAccessManager*>()->findChildren<QNetworkReply*>().size(), 1);
            UpdateChecks checks(window);
            QVERIFY(checks.waitForAnswers(1));
            // Switches the option off. The choice has to be stored by this window, as the next one
            // is built from nothing but the settings.
            atStart->trigger();
            QVERIFY(!atStart->isChecked());
        }
        MainWindow window;
        QVERIFY(!window.findChild<QAction*>("actionCheckUpdatesAtStart")->isChecked());
        auto* manager = window.findChild<QNetworkAccessManager*>();
        // No reply object directly after construction means that no request was sent. Waiting for
        // one not to come would prove less and take longer.
        QCOMPARE(manager->findChildren<QNetworkReply*>().size(), 0);
        QSignalSpy finished(manager, &QNetworkAccessManager::finished);
        window.findChild<QAction*>("actionCheck_for_Updates")->trigger();
        // Exactly one finished reply is asked for, so a late start-up request would show up as a
        // second one and let the wait run out.
        QVERIFY(QTest::qWaitFor([&] { return finished.count() == 1 && manager->findChildren<QNetworkReply*>().isEmpty(); },
                                20000));
        // One request from the first window's start and one from the menu of the second window.
        QCOMPARE(server.paths().size(), 2);
        QCOMPARE(catcher.texts(), QStringList{kUpToDate});

        // Back on, it asks again at the start.
        window.findChild<QAction*>("actionCheckUpdatesAtStart")->trigger();
        MainWindow again;
        QCOMPARE(again.findChild<QNetworkAccessManager*>()->findChildren<QNetworkReply*>().size(), 1);
        UpdateChecks checks(again);
        QVERIFY(checks.waitForAnswers(1));
    }

    void announcementRecordedAcrossStarts()
    {
        CannedHttpServer server({httpResponse(document("02.00.06"))});
        MainWindow::SetUpdateServerUrl(server.url());
        TestSupport::MessageBoxCatcher catcher;
        // Both starts get the same newer version. The first shows it and records it; the second
        // finds it recorded and stays silent, which leaves one text in the catcher.
        for (int start = 0; start < 2; ++start) {
            MainWindow window;
            UpdateChecks checks(window);
            QVERIFY(checks.waitForAnswers(1));
        }
        QCOMPARE(catcher.texts(), QStringList{announcement("02.00.06")});
        QCOMPARE(storedLastVersion(), QVariant("02.00.06"));
    }
};

// Provides main() with an application object for the windows, and the moc output follows because
// the test class is defined in this source file.
QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
