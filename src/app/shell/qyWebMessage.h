#pragma once
// The one-shot web message of the main window: a page of hexadecimal text
// holding AES-128 (ECB, no chaining) cipher text under a short key shared
// with the server; the plain text is GBK and holds items split at "|" (and
// at blanks outside double quotes): item 0 is the caption of a link, item 1
// its target.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Decodes a page body; any fault (not hex, not whole blocks, not GBK) gives
// empty text. The key is filled with zero bytes to 16 bytes.
QString qyDecodeWebMessage(const QByteArray &body, const QByteArray &key);

// Splits text into items at `delimiter` and at blanks outside double quotes
// (a doubled quote inside quotes is one quote character).
QStringList qySplitDelimited(const QString &text, QChar delimiter = QLatin1Char('|'));

// A link target that may be opened: a valid http or https address.
bool qyIsWebLink(const QString &target);

// Fetches the page once and reports the decoded caption and link (both
// empty on any failure).
class TqyWebMessage : public QObject {
  Q_OBJECT
public:
  explicit TqyWebMessage(QObject *parent = nullptr);
  // Starts the request; without an address or key it reports empty at once.
  void fetch(const QUrl &url, const QByteArray &key);

Q_SIGNALS:
  void finished(const QString &caption, const QString &link);

private:
  void replyFinished();
  QNetworkAccessManager *m_net;
  QPointer<QNetworkReply> m_reply;
  QByteArray m_key;
};
