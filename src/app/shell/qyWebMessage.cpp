/*
 * Fetches one small web page, decrypts its hexadecimal body with AES-128 in ECB mode, decodes the
 * plain text as GBK and splits it into a caption and a link target. TqyWebMessage::fetch starts a
 * GET request and aborts it once more than kMaxBody bytes arrive. replyFinished reads the body,
 * passes it through qyDecodeWebMessage and then qySplitDelimited, and emits finished with items 0
 * and 1. Every failure path yields empty text, so finished then carries two empty strings. The key
 * given to fetch stays in m_key until the reply ends. qyIsWebLink checks a target before it is
 * opened.
 */
#include "qyWebMessage.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <cctype>
#include <openssl/evp.h>

namespace {
// Upper bound on the page body in bytes. Replies over it are aborted while downloading and
// discarded in replyFinished.
const qint64 kMaxBody = 64 * 1024;

// QByteArray::fromHex skips invalid characters; this check instead rejects an odd length or any
// non-hex character, leaving *ok false and returning empty.
QByteArray strictFromHex(const QByteArray &text, bool *ok) {
  *ok = false;
  if (text.size() % 2 != 0)
    return {};
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      return {};
  *ok = true;
  return QByteArray::fromHex(text);
}
} // namespace

QString qyDecodeWebMessage(const QByteArray &body, const QByteArray &key) {
  bool ok = false;
  const QByteArray cipher = strictFromHex(body.trimmed(), &ok);
  // Padding is switched off, so the cipher text must be whole 16-byte blocks. For example, 64 hex
  // characters give 32 bytes, which is two blocks.
  if (!ok || cipher.isEmpty() || cipher.size() % 16 != 0 || key.isEmpty())
    return {};
  // A key longer than 16 bytes is cut to 16, and a shorter one is padded with zero bytes. A 5-byte
  // key gets 11 zero bytes.
  QByteArray k = key.left(16);
  k.append(QByteArray(16 - k.size(), '\0'));
  // Output buffer with one spare block beyond the input, as EVP output space.
  QByteArray plain(cipher.size() + 16, '\0');
  int len1 = 0, len2 = 0;
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  if (!ctx)
    return {};
  // Each step runs only if the previous one returned 1. With padding off, Final checks no padding
  // bytes, so the plain text is as long as the cipher text.
  ok = EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char *>(k.constData()),
                          nullptr) == 1 &&
       EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
       EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain.data()), &len1,
                         reinterpret_cast<const unsigned char *>(cipher.constData()), int(cipher.size())) == 1 &&
       EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(plain.data()) + len1, &len2) == 1;
  // The context is freed on success and on failure, before the result is looked at.
  EVP_CIPHER_CTX_free(ctx);
  if (!ok)
    return {};
  plain.truncate(len1 + len2);
  // The last block is filled with zero bytes.
  const qsizetype nul = plain.indexOf('\0');
  // The text ends at the first zero byte, so a message can never contain one.
  if (nul >= 0)
    plain.truncate(nul);
  // A stateless decoder. hasError reports any invalid GBK sequence, and that gives empty text.
  QStringDecoder gbk("GBK", QStringDecoder::Flag::Stateless);
  if (!gbk.isValid())
    return {};
  QString text = gbk.decode(plain);
  if (gbk.hasError())
    return {};
  return text;
}

// Example: "a ""b"""|x y gives the three items a "b", x and y. An empty text gives an empty list,
// and a NUL character ends the parsing.
QStringList qySplitDelimited(const QString &text, QChar delimiter) {
  QStringList items;
  const QChar quote = QLatin1Char('"');
  // Blanks are code points 1 to 32. NUL is left out because the loop treats it as the end of text.
  auto blank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= ' '; };
  qsizetype p = 0;
  const qsizetype n = text.size();
  while (p < n && blank(text.at(p)))
    ++p;
  while (p < n && text.at(p).unicode() != 0) {
    QString item;
    if (text.at(p) == quote) {
      ++p;
      while (p < n) {
        if (text.at(p) == quote) {
          if (p + 1 < n && text.at(p + 1) == quote) {
            item.append(quote);
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item.append(text.at(p++));
      }
    } else {
      const qsizetype start = p;
      // An unquoted item ends at any blank, control character or delimiter. A delimiter straight
      // after another gives an empty item, so a||b gives a, an empty item and b.
      while (p < n && text.at(p).unicode() > ' ' && text.at(p) != delimiter)
        ++p;
      item = text.mid(start, p - start);
    }
    items.append(item);
    while (p < n && blank(text.at(p)))
      ++p;
    if (p < n && text.at(p) == delimiter) {
      // A delimiter at the very end adds a trailing empty item, so a| gives a and an empty item.
      if (p + 1 >= n)
        items.append(QString());
      do
        ++p;
      while (p < n && blank(text.at(p)));
    }
  }
  return items;
}

bool qyIsWebLink(const QString &target) {
  // Strict parsing. A valid URL without a host, or with a scheme other than http or https, is
  // refused.
  const QUrl u(target, QUrl::StrictMode);
  return u.isValid() && !u.host().isEmpty() &&
         (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"));
}

TqyWebMessage::TqyWebMessage(QObject *parent) : QObject(parent), m_net(new QNetworkAccessManager(this)) {}

void TqyWebMessage::fetch(const QUrl &url, const QByteArray &key) {
  // The key is stored before the checks, and replyFinished reads it later.
  m_key = key;
  if (!url.isValid() || key.isEmpty() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    // The empty result goes through a zero-delay timer, so finished arrives after fetch returns,
    // as it does on the network path.
    QTimer::singleShot(0, this, [this] { Q_EMIT finished(QString(), QString()); });
    return;
  }
  QNetworkRequest req(url);
  req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/5.0"));
  // Redirects are followed unless they go from https to http.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  // The transfer is aborted if no data moves for 15000 ms. The reply then finishes with an error
  // and gives empty text.
  req.setTransferTimeout(15000);
  m_reply = m_net->get(req);
  connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
    // Aborting makes the reply finish with an error, so replyFinished reports empty items.
    if (received > kMaxBody && m_reply)
      m_reply->abort();
  });
  connect(m_reply, &QNetworkReply::finished, this, &TqyWebMessage::replyFinished);
}

void TqyWebMessage::replyFinished() {
  // m_reply is a QPointer, so it is null once the reply object has been destroyed.
  QNetworkReply *r = m_reply;
  if (!r)
    return;
  // deleteLater keeps the reply usable for the rest of this function.
  r->deleteLater();
  QString text;
  if (r->error() == QNetworkReply::NoError) {
    // A page larger than any message is not one.
    const QByteArray body = r->read(kMaxBody + 1);
    // Reading one byte past the limit is how an oversized body is detected.
    if (body.size() <= kMaxBody)
      text = qyDecodeWebMessage(body, m_key);
  }
  // value() returns an empty string for a missing index, so empty or one-item text still emits two
  // strings.
  const QStringList items = qySplitDelimited(text);
  Q_EMIT finished(items.value(0), items.value(1));
}
