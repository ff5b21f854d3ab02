#include "qyCipher.h"

#include <QtTest>

// The old password cipher: single DES in code book mode over byte text.
class TestCipher : public QObject {
  Q_OBJECT

  static QString bytes(const char *hex) { return QString::fromLatin1(QByteArray::fromHex(hex)); }
  static QString hexOf(const QString &byteText) { return QString::fromLatin1(byteText.toLatin1().toHex()); }

private Q_SLOTS:
  // Known answers of FIPS 46-3 / FIPS 81 and the NBS validation tables, in
  // both directions.
  void knownAnswers_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("cipher");
    QTest::newRow("FIPS worked example") << bytes("133457799BBCDFF1") << bytes("0123456789ABCDEF") << "85e813540f0ab405";
    QTest::newRow("FIPS 81 'Now is t'") << bytes("0123456789ABCDEF") << QString("Now is t") << "3fa40e8a984d4815";
    QTest::newRow("variable plaintext") << bytes("0101010101010101") << bytes("8000000000000000") << "95f8a5e5dd31d900";
    QTest::newRow("variable key") << bytes("8001010101010101") << bytes("0000000000000000") << "95a8d72813daa94d";
    QTest::newRow("S-box test") << bytes("7CA110454A1A6E57") << bytes("01A1D6D039776742") << "690f5b0d9a26939b";
    QTest::newRow("parity bits ignored") << bytes("7DA011444B1B6F56") << bytes("01A1D6D039776742") << "690f5b0d9a26939b";
  }
  void knownAnswers() {
    QFETCH(QString, key);
    QFETCH(QString, plain);
    QFETCH(QString, cipher);
    QCOMPARE(hexOf(DesDecrypt(bytes(cipher.toLatin1()), key)), hexOf(plain));
    // A plain text ending with NUL cannot be enciphered (see faults()).
    if (!plain.endsWith(QChar(0)))
      QCOMPARE(DesEncryptHex(plain, key), cipher);
  }

  // Texts enciphered under the stored key as the old program stored them.
  void storedForm_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("abc") << "abc" << "48cef37048649b37";
    QTest::newRow("8 characters") << "password" << "ea184367bf95dc4e";
    QTest::newRow("9 characters") << "password9" << "ea184367bf95dc4eee8b48a278cf8ef5";
    // Only the low 8 bits of each character count: 密 (U+5BC6) and 码 (U+7801).
    QTest::newRow("low bytes") << QString::fromUtf8("密码") << "c5450fbd56dd1211";
  }
  void storedForm() {
    QFETCH(QString, text);
    QFETCH(QString, hex);
    const QString key = QStringLiteral("RVZKHB");
    QCOMPARE(DesEncryptHex(text, key), hex);
    QCOMPARE(DesEncryptHex(text, key).size(), ((text.size() + 7) / 8) * 16);
    QString back = DesDecryptHex(hex, key);
    QString reduced;
    for (QChar c : text)
      reduced.append(QChar(ushort(c.unicode() & 0xFF)));
    QCOMPARE(back, reduced);
    // Upper-case digits read the same.
    QCOMPARE(DesDecryptHex(hex.toUpper(), key), reduced);
  }

  void keysAreFilledAndCut() {
    // A short key is filled with NULs; only the first 8 characters count.
    QCOMPARE(DesEncryptHex("abc", QStringLiteral("RVZKHB")), DesEncryptHex("abc", QString("RVZKHB") + QChar(0) + QChar(0)));
    QCOMPARE(DesEncryptHex("abc", "12345678"), DesEncryptHex("abc", "12345678-and-more"));
    // '8' and '9' differ only in the parity bit; '0' and '8' do not.
    QCOMPARE(DesEncryptHex("abc", "12345678"), DesEncryptHex("abc", "12345679"));
    QVERIFY(DesEncryptHex("abc", "12345678") != DesEncryptHex("abc", "12345670"));
  }

  void faults() {
    const QString key = QStringLiteral("RVZKHB");
    // A text ending with NUL cannot be told from its padding.
    try {
      DesEncrypt(QString("ab") + QChar(0), key);
      QFAIL("no error for a trailing NUL");
    } catch (const TqyCipherError &e) {
      QCOMPARE(e.text(), QStringLiteral("Error: the last char is NULL char."));
    }
    // A pair that is not hexadecimal fails; no text leaks into the message.
    try {
      DesDecryptHex("48cef37048649bzz", key);
      QFAIL("no error for non-hex text");
    } catch (const TqyCipherError &e) {
      QVERIFY(!e.text().contains("48cef"));
    }
    // A trailing single digit and a trailing partial block are ignored.
    QCOMPARE(DesDecryptHex("48cef37048649b37" "4", key), QStringLiteral("abc"));
    QCOMPARE(DesDecryptHex("48cef37048649b37" "ea18", key), QStringLiteral("abc"));
  }
};

QTEST_MAIN(TestCipher)
#include "tst_cipher.moc"
