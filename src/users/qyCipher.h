#pragma once
// The old operator password cipher: single DES (FIPS 46-3) in electronic
// code book mode over "byte text", written as lowercase hexadecimal.
//
// A byte text holds one character per byte (codes 0 to 255). Only the low
// 8 bits of each character of a text or key are used, so characters above
// 255 lose their high bits. Keys shorter than 8 characters are filled with
// NUL characters; longer keys are cut to 8. Parity bits are ignored.
//
// Stored passwords are salted hashes now (see qyOperatorLogin.h); these
// routines remain to recognise a password stored in the old form once.

#include <QString>
#include <stdexcept>

class TqyCipherError : public std::runtime_error {
public:
  explicit TqyCipherError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
  QString text() const { return m_text; }

private:
  QString m_text;
};

// Enciphers `text` (filled with NULs to a multiple of 8). Throws
// TqyCipherError when the text ends with a NUL character.
QString DesEncrypt(const QString &text, const QString &key);
// Deciphers every complete block of 8 bytes; a shorter tail is ignored.
QString DesDecrypt(const QString &bytes, const QString &key);
// DesEncrypt written as two lowercase hexadecimal digits per byte.
QString DesEncryptHex(const QString &text, const QString &key);
// Reads hexadecimal text (a trailing single digit is ignored), deciphers it
// and removes trailing NULs. Throws TqyCipherError on a pair that is not hex.
QString DesDecryptHex(const QString &hex, const QString &key);
