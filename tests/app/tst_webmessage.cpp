/*
 * Tests the one-shot web message from end to end. page() builds a body the way the server writes
 * it, and the decode and split rows check how it becomes a caption and a link, including damaged
 * bodies. TestServer serves canned answers on loopback and records each request, so TqyWebMessage
 * can be checked on redirects, a 404, an oversized page and a closed port. The last test edits the
 * data module's settings to point TfrmMain at that server, then checks that the label shows the
 * caption as text and that a link opens only when clicked.
 */
#include "TfrmDM.h"
#include "TfrmMain.h"
#include "qyWebMessage.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <openssl/evp.h>

namespace {
// The page as the server writes it: GBK text filled with zero bytes to whole
// blocks, AES-128-ECB under the key filled to 16 bytes, as hexadecimal text.
QByteArray page(const QByteArray &plain, const QByteArray &key) {
  QByteArray p = plain;
  // Zero bytes fill the text to whole 16-byte blocks: 20 bytes get 12 zeros to make 32, and 32
  // bytes get (16 - 0) % 16 = 0 zeros.
  p.append(QByteArray((16 - p.size() % 16) % 16, '\0'));
  // The key is cut to 16 bytes, then zero-filled, so a 6-byte key gets 10 zeros.
  QByteArray k = key.left(16);
  k.append(QByteArray(16 - k.size(), '\0'));
  // This leaves one block of spare room; with padding off the output is exactly p.size() bytes,
  // and the truncate below trims the spare room.
  QByteArray out(p.size() + 16, '\0');
  int n1 = 0, n2 = 0;
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char *>(k.constData()), nullptr);
  // Padding is turned off, so no padding block is added and the ciphertext is as long as the
  // zero-filled text.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &n1,
                    reinterpret_cast<const unsigned char *>(p.constData()), int(p.size()));
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + n1, &n2);
  EVP_CIPHER_CTX_free(ctx);
  out.truncate(n1 + n2);
  // toHex writes lower case; the "upper case" row converts this to test case handling.
  return out.toHex();
}
QByteArray gbk(const QString &text) {
  // The Chinese texts go in as GBK bytes; the "not GBK" row instead passes bytes that are not
  // valid GBK.
  QStringEncoder enc("GBK");
  return enc.encode(text);
}
const QByteArray kKey = "QWERTY";

// A small HTTP server on loopback: answers every request with the status
// and body of its path, records what it was asked.
class TestServer : public QTcpServer {
public:
  // Sent as a status line, a Location header only when location is not empty, then the body.
  struct Answer {
    int status = 200;
    QByteArray body, location;
  };
  QHash<QByteArray, Answer> answers;
  QList<QByteArray> requests;
  TestServer() {
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
      // Drains every pending connection, because one newConnection signal can stand for several
      // connections.
      while (QTcpSocket *s = nextPendingConnection()) {
        // Each socket has its own buffer, filled across readyRead calls until the request header
        // is complete and deleted once the answer is written.
        auto *buf = new QByteArray;
        connect(s, &QTcpSocket::readyRead, s, [this, s, buf] {
          buf->append(s->readAll());
          // Answers only after the blank line that ends the header; any request body is ignored.
          if (!buf->contains("\r\n\r\n"))
            return;
          requests.append(*buf);
          // The path is the second space-separated token of the request line, so "GET /old
          // HTTP/1.1" gives "/old".
          const QByteArray path = buf->split(' ').value(1);
          // Any path without an answer gets status 404 with the body "missing".
          const Answer a = answers.value(path, Answer{404, "missing", {}});
          QByteArray r = "HTTP/1.1 " + QByteArray::number(a.status) + (a.status == 302 ? " Found" : " OK") + "\r\n";
          if (!a.location.isEmpty())
            r += "Location: " + a.location + "\r\n";
          // Content-Length and Connection: close tell the client where the body ends.
          r += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body;
          s->write(r);
          s->disconnectFromHost();
          delete buf;
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  // serverPort() is the port that listen() picked, because no port was given.
  QString url(const QByteArray &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(QString::fromLatin1(path)); }
};
} // namespace

// The main window's one-shot web message.
class TestWebMessage : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  std::unique_ptr<TfrmDM> dm;

  // Returns the caption and the link from the first finished signal, or "(no answer)" after 10 s,
  // so a timeout shows up as its own value in QCOMPARE.
  static QStringList fetch(TestServer &server, const QByteArray &path) {
    TqyWebMessage web;
    QSignalSpy spy(&web, &TqyWebMessage::finished);
    web.fetch(QUrl(server.url(path)), kKey);
    if (!spy.wait(10000))
      return {"(no answer)"};
    return {spy.at(0).at(0).toString(), spy.at(0).at(1).toString()};
  }

private Q_SLOTS:
  void initTestCase() {
    // The data module is built over the temporary directory, which holds a copy of the default
    // settings file.
    QFile::copy(QStringLiteral(BREVIO_BIN_DIR "/brevio.ini.default"), QDir(dir.path()).filePath("brevio.ini.default"));
    dm = std::make_unique<TfrmDM>(dir.path());
  }
  void cleanupTestCase() { dm.reset(); }

  void decode_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("link");
    QTest::newRow("caption and link") << page(gbk("新品上市|https://example.org/a?b=1"), kKey) << "新品上市"
                                      << "https://example.org/a?b=1";
    QTest::newRow("no bar: caption only") << page(gbk("只有标题"), kKey) << "只有标题" << "";
    // An unquoted blank also separates items, so the text before the bar splits into two items and
    // the link column gets "第二".
    QTest::newRow("blank before bar") << page(gbk("第一 第二|http://x.org"), kKey) << "第一" << "第二";
    QTest::newRow("quoted blanks") << page(gbk("\"春季 促销\"|https://e.org/"), kKey) << "春季 促销" << "https://e.org/";
    // The body is upper-case hex with a trailing CRLF and is still expected to decode.
    QTest::newRow("upper case and line end") << page(gbk("甲|http://a.org"), kKey).toUpper() + "\r\n" << "甲" << "http://a.org";
    // 32 characters that are not hex digits.
    QTest::newRow("not hex") << QByteArray("zz").repeated(16) << "" << "";
    // Dropping one character leaves an odd number of hex digits.
    QTest::newRow("odd length") << page(gbk("甲|乙"), kKey).chopped(1) << "" << "";
    // 16 hex digits are 8 bytes, which is not a whole AES block.
    QTest::newRow("not whole blocks") << page(gbk("甲|乙"), kKey).left(16) << "" << "";
    QTest::newRow("not GBK") << page(QByteArray("\xff\xfe\xff|x"), kKey) << "" << "";
    QTest::newRow("empty") << QByteArray() << "" << "";
  }
  void decode() {
    QFETCH(QByteArray, body);
    QFETCH(QString, caption);
    QFETCH(QString, link);
    // value() gives an empty string for a missing item, so rows with no link, or with nothing
    // decoded, compare against "".
    const QStringList items = qySplitDelimited(qyDecodeWebMessage(body, kKey));
    QCOMPARE(items.value(0), caption);
    QCOMPARE(items.value(1), link);
  }

  void split_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("bar") << "a|b" << QStringList{"a", "b"};
    QTest::newRow("blanks around bar") << "  a | b " << QStringList{"a", "b"};
    QTest::newRow("empty item") << "a||b" << QStringList{"a", "", "b"};
    QTest::newRow("trailing bar") << "a|" << QStringList{"a", ""};
    // Inside quotes a doubled quote stands for one quote character.
    QTest::newRow("doubled quote") << "\"x \"\"y\"\"\"|z" << QStringList{"x \"y\"", "z"};
    QTest::newRow("nothing") << "" << QStringList{};
  }
  void split() {
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(qySplitDelimited(text), items);
  }

  void links() {
    QVERIFY(qyIsWebLink("https://example.org/x"));
    QVERIFY(qyIsWebLink("http://example.org"));
    // Rejects other schemes, http with no host, an empty string and plain text.
    for (const char *bad : {"javascript:alert(1)", "file:///etc/passwd", "http://", "ftp://example.org", "", "第二"})
      QVERIFY2(!qyIsWebLink(QString::fromUtf8(bad)), bad);
  }

  void fetchFromServer() {
    TestServer server;
    QVERIFY(server.isListening());
    const QByteArray body = page(gbk("通知|https://example.org/n"), kKey);
    server.answers["/WebMsg/Brevio_dj.htm"] = {200, body, {}};
    // A 302 to the message page, used to check that redirects are followed.
    server.answers["/old"] = {302, {}, "/WebMsg/Brevio_dj.htm"};
    // A valid page, but larger than any message needs to be.
    server.answers["/big"] = {200, page(QByteArray(40000, 'x') + "|http://a.org", kKey), {}};
    QCOMPARE(fetch(server, "/WebMsg/Brevio_dj.htm"), QStringList({"通知", "https://example.org/n"}));
    // The last recorded request must carry a browser-style User-Agent header.
    QVERIFY(server.requests.last().contains("User-Agent: Mozilla/5.0"));
    QCOMPARE(fetch(server, "/old"), QStringList({"通知", "https://example.org/n"})); // redirect followed
    QCOMPARE(fetch(server, "/nothing"), QStringList({"", ""}));                      // 404
    // 40000 plain bytes become more than 80000 hex characters; the page is valid but must still
    // come back empty.
    QCOMPARE(fetch(server, "/big"), QStringList({"", ""}));                          // too large
    const quint16 port = server.serverPort();
    // After close() the same port refuses connections, yet finished must still be emitted, with an
    // empty caption.
    server.close();
    TqyWebMessage web;
    QSignalSpy spy(&web, &TqyWebMessage::finished);
    web.fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/WebMsg/Brevio_dj.htm").arg(port)), kKey);
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.at(0).at(0).toString(), QString()); // unreachable: silent
  }

  void mainWindowShowsTheMessageOnce() {
    TestServer server;
    server.answers["/m"] = {200, page(gbk("<b>促销</b>|https://example.org/p"), kKey), {}};
    server.answers["/js"] = {200, page(gbk("点我|javascript:alert(1)"), kKey), {}};
    QList<QUrl> opened;
    TfrmMain main;
    main.setUrlOpener([&](const QUrl &u) {
      opened << u;
      return true;
    });
    QVERIFY(main.webMessageTimerActive());
    // Off while the address or the key is empty: nothing is asked.
    dm->ini().setText("WebMessage/Url", "");
    dm->ini().setText("WebMessage/Key", QString::fromLatin1(kKey));
    // The timer slot is called directly; with an empty address it stops the timer and sends no
    // request, and the 50 ms wait gives any stray request time to arrive.
    main.tmrWebMsgTimer();
    QVERIFY(!main.webMessageTimerActive());
    QTest::qWait(50);
    QVERIFY(server.requests.isEmpty());
    QVERIFY(main.lblWebMsg->text().isEmpty());

    dm->ini().setText("WebMessage/Url", server.url("/m"));
    // The spy is made before the fetch and reused for the /js fetch below; each wait() waits for a
    // new emission.
    QSignalSpy done(&main, &TfrmMain::webMessageFinished);
    main.tmrWebMsgTimer();
    QVERIFY(done.wait(10000));
    // The caption is text, never markup.
    QVERIFY(main.lblWebMsg->text().contains("&lt;b&gt;促销&lt;/b&gt;"));
    QCOMPARE(main.webMessageLink(), QStringLiteral("https://example.org/p"));
    QVERIFY(opened.isEmpty()); // opens only on a click
    // Emitting linkActivated with the stored link goes through the URL opener; the javascript link
    // that follows is not opened, so the count stays at 1.
    Q_EMIT main.lblWebMsg->linkActivated("https://example.org/p");
    QCOMPARE(opened, QList<QUrl>{QUrl("https://example.org/p")});
    Q_EMIT main.lblWebMsg->linkActivated("javascript:alert(1)");
    QCOMPARE(opened.size(), 1);

    dm->ini().setText("WebMessage/Url", server.url("/js"));
    main.tmrWebMsgTimer();
    QVERIFY(done.wait(10000));
    // A link that is not a web link is dropped: no link is kept, and the label turns to plain text
    // showing only the caption.
    QCOMPARE(main.webMessageLink(), QString());
    QCOMPARE(main.lblWebMsg->textFormat(), Qt::PlainText);
    QCOMPARE(main.lblWebMsg->text(), QStringLiteral("点我"));
  }
};

QTEST_MAIN(TestWebMessage)
#include "tst_webmessage.moc"
