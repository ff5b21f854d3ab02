// Fuzz target: the hexadecimal DES decoder of stored passwords. The first 8
// bytes are the key, the rest the stored text; whatever enciphers must
// decipher back.
#include "qyCipher.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray in(reinterpret_cast<const char *>(data), qsizetype(size));
  const QString key = QString::fromLatin1(in.left(8));
  const QString text = QString::fromLatin1(in.mid(8));
  try {
    DesDecryptHex(text, key);
  } catch (const TqyCipherError &) {
  }
  QString plain = text;
  while (!plain.isEmpty() && plain.back().unicode() == 0)
    plain.chop(1);
  if (DesDecryptHex(DesEncryptHex(plain, key), key) != plain)
    std::abort();
  return 0;
}
