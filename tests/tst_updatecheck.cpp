#include "shell/MainWindow.h"
#include "shell/UpdateCheck.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QLabel>
#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QtTest>

Q_DECLARE_METATYPE(UpdateReplyOutcome::Box)

namespace {

const QString kDocumentPath = QStringLiteral("/~ftp-xml/product_update_1002.xml");
const QString kUpToDate = QStringLiteral("  Your software is up to date.   ");

QByteArray document(const QString& i_Version, const QString& i_Id = QStringLiteral("1002"),
                    const QString& i_Url = QStringLiteral("https://www.norvane.invalid/slicora"))
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<Product>\n  <Id>%1</Id>\n  <Name>NV Slicora</Name>\n"
                          "  <Version>%2</Version>\n  <Url>%3</Url>\n</Product>\n")
        .arg(i_Id, i_Version, i_Url.toHtmlEscaped())
        .toUtf8();
}

QByteArray httpResponse(const QByteArray& i_Body, const QByteArray& i_Status = "200 OK",
                        const QByteArray& i_ExtraHeaders = QByteArray())
{
    return "HTTP/1.1 " + i_Status + "\r\nContent-Type: text/xml\r\nContent-Length: "
        + QByteArray::number(i_Body.size()) + "\r\nConnection: close\r\n" + i_ExtraHeaders + "\r\n"
        + i_Body;
}

QString announcement(const QString& i_Version)
{
    return QStringLiteral("NV Slicora v%1 is available on Norvane website. Please click "
                          "<a href='https://www.norvane.invalid/slicora'>here</a> for more information.")
        .arg(i_Version);
}

// A web server on loopback that answers each request with the next canned
// response (the last one repeats) and closes the connection.
class CannedHttpServer : public QObject
{
public:
    explicit CannedHttpServer(const QList<QByteArray>& i_Responses) : m_Responses(i_Responses)
    {
        connect(&m_Server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_Server.nextPendingConnection())
                serve(socket);
        });
        m_Server.listen(QHostAddress::LocalHost, 0);
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_Server.serverPort()); }
    const QStringList& paths() const { return m_Paths; }

private:
    void serve(QTcpSocket* i_Socket)
    {
        connect(i_Socket, &QTcpSocket::disconnected, i_Socket, &QObject::deleteLater);
        connect(i_Socket, &QTcpSocket::readyRead, this, [this, i_Socket] {
            QByteArray& request = m_Pending[i_Socket];
            request += i_Socket->readAll();
            if (!request.contains("\r\n\r\n"))
                return;
            m_Paths.append(QString::fromLatin1(request.split(' ').value(1)));
            m_Pending.remove(i_Socket);
            i_Socket->write(m_Responses.at(qMin(m_Served++, m_Responses.size() - 1)));
            i_Socket->disconnectFromHost();
        });
    }

    QTcpServer m_Server;
    QList<QByteArray> m_Responses;
    QHash<QTcpSocket*, QByteArray> m_Pending;
    QStringList m_Paths;
    int m_Served = 0;
};

QVariant storedLastVersion()
{
    return QSettings(QStringLiteral("Norvane"), QStringLiteral("Slicora"))
        .value(QStringLiteral("LastVersionDisplay"));
}

// Waits until the window's network manager has delivered i_Count replies;
// the window's own handler runs before the spy sees each one.
bool waitForReplies(QSignalSpy& io_Spy, int i_Count)
{
    while (io_Spy.count() < i_Count) {
        if (!io_Spy.wait(20000))
            return false;
    }
    return true;
}

} // namespace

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
        qputenv("HOME", QFile::encodeName(m_Home.path()));
        TestSupport::IsolateUserSettings();
        RegisterTypeAliases();
        qRegisterMetaType<QNetworkReply*>();
    }

    void init()
    {
        QVERIFY(QSettings(QStringLiteral("Norvane"), QStringLiteral("Slicora")).fileName().startsWith(m_Home.path()));
        QSettings settings(QStringLiteral("Norvane"), QStringLiteral("Slicora"));
        settings.clear();
        settings.sync();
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

        QTest::addRow("complete") << document("02.00.06") << "1002" << "NV Slicora" << "02.00.06"
                                  << "https://www.norvane.invalid/slicora";
        QTest::addRow("any order")
            << QByteArray("<P><Url>u</Url><Version>3</Version><Name>n</Name><Id>1002</Id></P>")
            << "1002" << "n" << "3" << "u";
        QTest::addRow("nested deeper") << QByteArray("<P><Q><Id>1002</Id><Version>3</Version></Q></P>")
                                       << "1002" << "" << "3" << "";
        QTest::addRow("leaf element ends the walk")
            << QByteArray("<P><Id>1002</Id><Date>2026</Date><Version>3</Version></P>") << "1002" << ""
            << "02.00.05" << "";
        QTest::addRow("end of an entered element ends the walk")
            << QByteArray("<P><Meta><Id>1002</Id></Meta><Version>3</Version></P>") << "1002" << ""
            << "02.00.05" << "";
        QTest::addRow("empty element skips to the enclosing end")
            << QByteArray("<P><Id/><Version>3</Version></P>") << "" << "" << "02.00.05" << "";
        QTest::addRow("text kept as written") << QByteArray("<P><Id> 1002 </Id></P>") << " 1002 " << ""
                                              << "02.00.05" << "";
        QTest::addRow("cut short keeps what was read")
            << QByteArray("<P><Id>1002</Id><Version>3</Vers") << "1002" << "" << "3" << "";
        QTest::addRow("not xml") << QByteArray("<html>404 <b>gone</html>") << "" << "" << "02.00.05"
                                 << "";
        QTest::addRow("empty") << QByteArray() << "" << "" << "02.00.05" << "";
    }

    void readsDocument()
    {
        QFETCH(QByteArray, xml);
        const UpdateDocument fromBytes = ReadUpdateDocument(xml);
        QBuffer buffer(&xml);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const UpdateDocument fromDevice = ReadUpdateDocument(&buffer);
        for (const UpdateDocument& read : {fromBytes, fromDevice}) {
            QTEST(read.id, "id");
            QTEST(read.name, "name");
            QTEST(read.version, "version");
            QTEST(read.url, "url");
        }
    }

    void comparesVersionsAsText_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("than");
        QTest::addColumn<bool>("newer");

        QTest::addRow("next patch") << "02.00.06" << "02.00.05" << true;
        QTest::addRow("equal") << "02.00.05" << "02.00.05" << false;
        QTest::addRow("older") << "02.00.04" << "02.00.05" << false;
        QTest::addRow("two digits") << "02.00.10" << "02.00.05" << true;
        QTest::addRow("short form sorts by its first character") << "2.0" << "02.00.05" << true;
        QTest::addRow("longer with same start") << "02.00.05.1" << "02.00.05" << true;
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
        QTest::addColumn<QString>("lastVersionDisplay");
        QTest::addColumn<bool>("firstReplyDone");
        QTest::addColumn<UpdateReplyOutcome::Box>("box");
        QTest::addColumn<bool>("storeVersion");
        QTest::addColumn<bool>("firstReplyDoneAfter");

        using Box = UpdateReplyOutcome::Box;
        QTest::addRow("start-up, newer, never recorded")
            << "1002" << "02.00.06" << "" << false << Box::Announcement << true << true;
        QTest::addRow("start-up, newer, already recorded")
            << "1002" << "02.00.06" << "02.00.06" << false << Box::None << true << true;
        QTest::addRow("start-up, newer than recorded")
            << "1002" << "02.00.07" << "02.00.06" << false << Box::Announcement << true << true;
        QTest::addRow("start-up, older than recorded")
            << "1002" << "02.00.06" << "02.00.07" << false << Box::None << true << true;
        QTest::addRow("request, newer, already recorded")
            << "1002" << "02.00.06" << "02.00.06" << true << Box::Announcement << true << true;
        QTest::addRow("start-up, current") << "1002" << "02.00.05" << "" << false << Box::None << false << true;
        QTest::addRow("request, current") << "1002" << "02.00.05" << "02.00.06" << true << Box::UpToDate
                                          << false << true;
        QTest::addRow("request, older") << "1002" << "01.09.99" << "" << true << Box::UpToDate << false << true;
        QTest::addRow("start-up, other product")
            << "1003" << "09.00.00" << "" << false << Box::None << false << false;
        QTest::addRow("request, other product")
            << "1003" << "09.00.00" << "" << true << Box::None << false << true;
        QTest::addRow("request, no id") << "" << "09.00.00" << "" << true << Box::None << false << true;
    }

    void decidesWhatAReplyShows()
    {
        QFETCH(QString, id);
        QFETCH(QString, version);
        QFETCH(QString, lastVersionDisplay);
        QFETCH(bool, firstReplyDone);
        UpdateDocument document;
        document.id = id;
        document.version = version;
        const UpdateReplyOutcome outcome = DecideUpdateReply(document, lastVersionDisplay, firstReplyDone);
        QTEST(outcome.box, "box");
        QTEST(outcome.storeVersion, "storeVersion");
        QTEST(outcome.firstReplyDone, "firstReplyDoneAfter");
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
        QTest::addRow("markup and quotes escaped")
            << "02.00.06" << "https://x.invalid/?a=1&b='><b>x</b>\""
            << "NV Slicora v02.00.06 is available on Norvane website. Please click <a "
               "href='https://x.invalid/?a=1&amp;b=&#39;%3E%3Cb%3Ex%3C/b%3E%22'>here</a> for more information.";
        QTest::addRow("version escaped") << "<b>9</b>" << ""
                                         << "NV Slicora v&lt;b&gt;9&lt;/b&gt; is available on Norvane website.";
        QTest::addRow("javascript") << "02.00.06" << "javascript:alert(1)" << noLink;
        QTest::addRow("file") << "02.00.06" << "file:///etc/passwd" << noLink;
        QTest::addRow("no host") << "02.00.06" << "http:slicora" << noLink;
        QTest::addRow("empty") << "02.00.06" << "" << noLink;
        QTest::addRow("unparsable") << "02.00.06" << "http://[::1" << noLink;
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
        QTest::addRow("newer than announced")
            << httpResponse(document("02.00.07")) << current << "02.00.06"
            << QStringList{announcement("02.00.07")} << QStringList{kUpToDate} << QVariant("02.00.07");
        QTest::addRow("equal") << current << current << "" << QStringList() << QStringList{kUpToDate}
                               << QVariant();
        QTest::addRow("older") << httpResponse(document("02.00.04")) << httpResponse(document("01.00.00"))
                               << "" << QStringList() << QStringList{kUpToDate} << QVariant();
        QTest::addRow("wrong id, then current")
            << httpResponse(document("02.00.06", "1003")) << current << "" << QStringList() << QStringList()
            << QVariant();
        QTest::addRow("wrong id on request") << current << httpResponse(document("02.00.06", " 1002"))
                                             << "" << QStringList() << QStringList() << QVariant();
        QTest::addRow("missing version")
            << current << httpResponse("<P><Id>1002</Id><Name>NV Slicora</Name></P>") << ""
            << QStringList() << QStringList{kUpToDate} << QVariant();
        QTest::addRow("element between id and version")
            << httpResponse("<P><Id>1002</Id><Date>2026-01-01</Date><Version>02.00.06</Version></P>")
            << httpResponse("<P><Id>1002</Id><Date>2026-01-01</Date><Version>02.00.06</Version></P>") << ""
            << QStringList() << QStringList{kUpToDate} << QVariant();
        QTest::addRow("error status, then current")
            << httpResponse(document("02.00.06"), "404 Not Found") << current << "" << QStringList()
            << QStringList{kUpToDate} << QVariant();
        QTest::addRow("error status on request")
            << current << httpResponse(document("02.00.06"), "500 Internal Server Error") << ""
            << QStringList() << QStringList() << QVariant();
        QTest::addRow("markup in url")
            << httpResponse(document("02.00.06", "1002", "https://x.invalid/'><img src=a>")) << newer << ""
            << QStringList{"NV Slicora v02.00.06 is available on Norvane website. Please click "
                           "<a href='https://x.invalid/&#39;%3E%3Cimg%20src=a%3E'>here</a> for more information."}
            << QStringList{announcement("02.00.06")} << QVariant("02.00.06");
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
        if (!lastVersionDisplay.isEmpty())
            QSettings(QStringLiteral("Norvane"), QStringLiteral("Slicora"))
                .setValue(QStringLiteral("LastVersionDisplay"), lastVersionDisplay);

        CannedHttpServer server({startupResponse, requestResponse});
        MainWindow::SetUpdateServerUrl(server.url());
        TestSupport::MessageBoxCatcher catcher;
        MainWindow window;
        auto* manager = window.findChild<QNetworkAccessManager*>();
        QVERIFY(manager);
        QSignalSpy replies(manager, &QNetworkAccessManager::finished);

        QVERIFY(waitForReplies(replies, 1));
        QTEST(catcher.texts(), "startupTexts");

        window.findChild<QAction*>("actionCheck_for_Updates")->trigger();
        QVERIFY(waitForReplies(replies, 2));
        QFETCH(QStringList, startupTexts);
        QTEST(QStringList(catcher.texts().mid(startupTexts.size())), "requestTexts");
        QTEST(storedLastVersion(), "lastVersionAfter");
        QCOMPARE(server.paths(), QStringList({kDocumentPath, kDocumentPath}));
    }

    void announcementIsStyledInformationBox()
    {
        CannedHttpServer server({httpResponse(document("02.00.06"))});
        MainWindow::SetUpdateServerUrl(server.url());
        TestSupport::MessageBoxCatcher boxes;
        MainWindow window;
        QSignalSpy replies(window.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);
        QVERIFY(waitForReplies(replies, 1));
        QCOMPARE(boxes.seen().size(), 1);
        const TestSupport::SeenMessageBox& box = boxes.seen().first();
        QCOMPARE(box.title, QStringLiteral("NV Slicora"));
        QCOMPARE(box.icon, QMessageBox::Information);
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
        QSignalSpy replies(window.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);
        QVERIFY(waitForReplies(replies, 1));
        QCOMPARE(server.paths(), QStringList{kDocumentPath});
        QVERIFY(catcher.texts().isEmpty());
        QVERIFY(!storedLastVersion().isValid());
    }

    void unreachableServerIsSilent()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();

        MainWindow::SetUpdateServerUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
        TestSupport::MessageBoxCatcher catcher;
        MainWindow window;
        QSignalSpy replies(window.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);
        QVERIFY(waitForReplies(replies, 1));
        window.findChild<QAction*>("actionCheck_for_Updates")->trigger();
        QVERIFY(waitForReplies(replies, 2));
        QVERIFY(catcher.texts().isEmpty());

        // Once the server answers, the failed start-up reply counts as handled.
        CannedHttpServer server({httpResponse(document("02.00.05"))});
        MainWindow::SetUpdateServerUrl(server.url());
        window.findChild<QAction*>("actionCheck_for_Updates")->trigger();
        QVERIFY(waitForReplies(replies, 3));
        QCOMPARE(catcher.texts(), QStringList{kUpToDate});
    }

    void requestBeforeStartupReplyCountsAsSecond()
    {
        CannedHttpServer server({httpResponse(document("02.00.05"))});
        MainWindow::SetUpdateServerUrl(server.url());
        TestSupport::MessageBoxCatcher catcher;
        MainWindow window;
        QSignalSpy replies(window.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);
        window.findChild<QAction*>("actionCheck_for_Updates")->trigger();
        QVERIFY(waitForReplies(replies, 2));
        QCOMPARE(catcher.texts(), QStringList{kUpToDate});
    }

    void announcementRecordedAcrossStarts()
    {
        CannedHttpServer server({httpResponse(document("02.00.06"))});
        MainWindow::SetUpdateServerUrl(server.url());
        TestSupport::MessageBoxCatcher catcher;
        for (int start = 0; start < 2; ++start) {
            MainWindow window;
            QSignalSpy replies(window.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);
            QVERIFY(waitForReplies(replies, 1));
        }
        QCOMPARE(catcher.texts(), QStringList{announcement("02.00.06")});
        QCOMPARE(storedLastVersion(), QVariant("02.00.06"));
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
