// Fuzz target: the web message decoder (hexadecimal AES text, GBK, items
// split at "|" and blanks) and the check of its link.
#include "qyWebMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
  const QString text = qyDecodeWebMessage(body, QByteArrayLiteral("QWERTY"));
  for (const QString &item : qySplitDelimited(text))
    qyIsWebLink(item);
  // The splitter on any text, not only on what deciphers.
  for (const QString &item : qySplitDelimited(QString::fromUtf8(body)))
    qyIsWebLink(item);
  return 0;
}
