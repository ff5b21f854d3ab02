/*
 * Implements DES in ECB mode over strings in which each QChar carries one byte in its low 8 bits.
 * schedule() turns the first eight key characters into 16 round keys; crypt() runs one 64-bit
 * block through the rounds using feistel(). run() applies crypt() to every full 8-character block
 * independently. DesEncrypt pads the text with NUL characters first, and the hex variants encode
 * each byte as two lowercase hex digits. DesDecryptHex removes the NUL padding again.
 */
#include "qyCipher.h"

#include <array>
#include <cstdint>

namespace {
// Tables of FIPS 46-3; bit positions count from 1 at the most significant bit.
const uint8_t IP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                        62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                        57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                        61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
const uint8_t FP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                        38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                        36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                        34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
const uint8_t E[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                       12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                       22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
const uint8_t P[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                       2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
const uint8_t PC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                         10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                         63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                         14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
const uint8_t PC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                         26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                         51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
const uint8_t SHIFTS[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
const uint8_t S[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7, 0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0, 11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5, 2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6, 8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9, 8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7, 1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Takes the bits named by `table` (1-based, from the top of an `inBits`-bit value).
uint64_t permute(uint64_t in, const uint8_t *table, int outBits, int inBits) {
  // Output bit i is input bit table[i], counted from the top. With inBits 64, a table entry of 1
  // shifts by 63 and takes the most significant bit.
  uint64_t out = 0;
  for (int i = 0; i < outBits; ++i)
    out = (out << 1) | ((in >> (inBits - table[i])) & 1u);
  return out;
}

using RoundKeys = std::array<uint64_t, 16>;

RoundKeys schedule(const QString &key) {
  uint64_t k = 0;
  for (int i = 0; i < 8; ++i) {
    // Only the low byte of each key character counts; keys shorter than eight characters are
    // filled with zero bytes.
    uint8_t b = i < key.size() ? uint8_t(key.at(i).unicode() & 0xFF) : 0;
    k = (k << 8) | b;
  }
  // PC1 picks 56 of the 64 key bits, which are then split into two 28-bit halves.
  uint64_t cd = permute(k, PC1, 56, 64);
  uint32_t c = uint32_t(cd >> 28) & 0x0FFFFFFF, d = uint32_t(cd) & 0x0FFFFFFF;
  RoundKeys keys{};
  for (int r = 0; r < 16; ++r) {
    for (int s = 0; s < SHIFTS[r]; ++s) {
      // Rotates each half left within 28 bits; the mask discards the bit shifted past bit 27.
      c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
    }
    keys[r] = permute((uint64_t(c) << 28) | d, PC2, 48, 56);
  }
  return keys;
}

uint32_t feistel(uint32_t r, uint64_t k) {
  uint64_t x = permute(r, E, 48, 32) ^ k;
  uint32_t out = 0;
  for (int i = 0; i < 8; ++i) {
    // Group i is the six bits from position 47-6i down to 42-6i of the 48-bit value. Its outer two
    // bits pick the row and its middle four the column, e.g. 0b100001 gives row 3, column 0.
    int six = int(x >> (42 - 6 * i)) & 0x3F;
    int row = ((six & 0x20) >> 4) | (six & 1);
    int col = (six >> 1) & 0xF;
    out = (out << 4) | S[i][row * 16 + col];
  }
  return uint32_t(permute(out, P, 32, 32));
}

uint64_t crypt(uint64_t block, const RoundKeys &keys, bool decrypt) {
  uint64_t x = permute(block, IP, 64, 64);
  uint32_t l = uint32_t(x >> 32), r = uint32_t(x);
  for (int i = 0; i < 16; ++i) {
    // Decryption uses the same round keys in reverse order.
    uint32_t next = l ^ feistel(r, keys[decrypt ? 15 - i : i]);
    l = r;
    r = next;
  }
  // The halves go in as r then l, which cancels the swap made by the last round.
  return permute((uint64_t(r) << 32) | l, FP, 64, 64);
}

QString run(const QString &bytes, const QString &key, bool decrypt) {
  const RoundKeys keys = schedule(key);
  QString out;
  out.reserve(bytes.size());
  // Characters beyond the last full 8-character block are not processed.
  for (qsizetype at = 0; at + 8 <= bytes.size(); at += 8) {
    uint64_t b = 0;
    for (int i = 0; i < 8; ++i)
      b = (b << 8) | (bytes.at(at + i).unicode() & 0xFF);
    uint64_t c = crypt(b, keys, decrypt);
    for (int i = 7; i >= 0; --i)
      out.append(QChar(ushort((c >> (8 * i)) & 0xFF)));
  }
  return out;
}

int hexDigit(QChar c) {
  ushort u = c.unicode();
  if (u >= '0' && u <= '9')
    return u - '0';
  if (u >= 'a' && u <= 'f')
    return u - 'a' + 10;
  if (u >= 'A' && u <= 'F')
    return u - 'A' + 10;
  return -1;
}
} // namespace

QString DesEncrypt(const QString &text, const QString &key) {
  // A trailing NUL would be indistinguishable from padding and would be stripped by DesDecryptHex.
  if (!text.isEmpty() && text.back().unicode() == 0)
    throw TqyCipherError(QStringLiteral("Error: the last char is NULL char."));
  QString padded = text;
  // Padding fills up to the next multiple of 8, e.g. 5 characters get 3 NULs; 8 characters get
  // none.
  while (padded.size() % 8 != 0)
    padded.append(QChar(0));
  return run(padded, key, false);
}

QString DesDecrypt(const QString &bytes, const QString &key) { return run(bytes, key, true); }

QString DesEncryptHex(const QString &text, const QString &key) {
  static const char digits[] = "0123456789abcdef";
  const QString bytes = DesEncrypt(text, key);
  QString hex;
  hex.reserve(bytes.size() * 2);
  for (QChar c : bytes) {
    // High nibble first, so each 8-byte block becomes 16 hex digits.
    hex.append(QLatin1Char(digits[(c.unicode() >> 4) & 0xF]));
    hex.append(QLatin1Char(digits[c.unicode() & 0xF]));
  }
  return hex;
}

QString DesDecryptHex(const QString &hex, const QString &key) {
  QString bytes;
  // Reads digit pairs; a final unpaired digit is not read, and any non-hex character throws.
  for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
    int hi = hexDigit(hex.at(i)), lo = hexDigit(hex.at(i + 1));
    if (hi < 0 || lo < 0)
      throw TqyCipherError(QStringLiteral("密文不是有效的十六进制文本。"));
    bytes.append(QChar(ushort(hi * 16 + lo)));
  }
  QString text = DesDecrypt(bytes, key);
  // Removes the NUL padding added by DesEncrypt.
  while (!text.isEmpty() && text.back().unicode() == 0)
    text.chop(1);
  return text;
}
