#pragma once
// Builders of crafted spreadsheet files for the reader tests and the fuzz
// targets: a zip package of stored entries, the compound document of a
// classic workbook, and BIFF8 records. They write exactly what they are
// given, so that a test can hand the reader any damage it wants.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtEndian>
#include <cstring>

namespace filefixture {

inline QByteArray u8(int v) { return QByteArray(1, char(v & 0xFF)); }
inline QByteArray u16(quint32 v) {
  QByteArray b(2, '\0');
  qToLittleEndian(quint16(v), b.data());
  return b;
}
inline QByteArray u32(quint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}
inline QByteArray f64(double v) {
  quint64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  QByteArray b(8, '\0');
  qToLittleEndian(bits, b.data());
  return b;
}

inline quint32 crc32(const QByteArray &data) {
  quint32 c = 0xFFFFFFFFu;
  for (char ch : data) {
    c ^= quint8(ch);
    for (int k = 0; k < 8; ++k)
      c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return ~c;
}

// A zip package of stored entries with right checksums.
inline QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>> &entries) {
  QByteArray out, dir;
  for (const auto &[name, data] : entries) {
    const quint32 crc = crc32(data), size = quint32(data.size()), at = quint32(out.size());
    out += u32(0x04034b50) + u16(20) + u16(0) + u16(0) + u16(0) + u16(0) + u32(crc) + u32(size) + u32(size) +
           u16(quint32(name.size())) + u16(0) + name + data;
    dir += u32(0x02014b50) + u16(20) + u16(20) + u16(0) + u16(0) + u16(0) + u16(0) + u32(crc) + u32(size) + u32(size) +
           u16(quint32(name.size())) + u16(0) + u16(0) + u16(0) + u16(0) + u32(0) + u32(at) + name;
  }
  const quint32 at = quint32(out.size());
  out += dir;
  out += u32(0x06054b50) + u16(0) + u16(0) + u16(quint32(entries.size())) + u16(quint32(entries.size())) +
         u32(quint32(dir.size())) + u32(at) + u16(0);
  return out;
}

// An .xlsx package around one sheet's XML (and, when given, the shared
// strings and styles).
inline QByteArray xlsxPackage(const QByteArray &sheet, const QByteArray &sharedStrings = {},
                              const QByteArray &styles = {}) {
  QList<QPair<QByteArray, QByteArray>> parts = {
      {"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
                                     "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + sheet + "</sheetData></worksheet>"}};
  if (!sharedStrings.isEmpty())
    parts.append({"xl/sharedStrings.xml", "<sst>" + sharedStrings + "</sst>"});
  if (!styles.isEmpty())
    parts.append({"xl/styles.xml", "<styleSheet>" + styles + "</styleSheet>"});
  return storedZip(parts);
}

// --- the classic workbook ---------------------------------------------------

inline QByteArray record(quint16 type, const QByteArray &data) { return u16(type) + u16(quint32(data.size())) + data; }

// Characters of a text: one byte each when all are Latin-1, else two.
inline QByteArray chars(const QString &s, bool wide) {
  QByteArray b;
  for (QChar c : s)
    b += wide ? u16(c.unicode()) : u8(c.unicode());
  return b;
}
inline bool needsWide(const QString &s) {
  for (QChar c : s)
    if (c.unicode() > 0xFF)
      return true;
  return false;
}
// XLUnicodeString: 16-bit count, flags, characters.
inline QByteArray xlString(const QString &s) {
  const bool wide = needsWide(s);
  return u16(quint32(s.size())) + u8(wide ? 1 : 0) + chars(s, wide);
}

enum : quint16 {
  kBof = 0x0809, kEof = 0x000A, kBoundSheet = 0x0085, kSst = 0x00FC, kContinue = 0x003C, kLabelSst = 0x00FD,
  kNumber = 0x0203, kRk = 0x027E, kMulRk = 0x00BD, kBoolErr = 0x0205, kFormula = 0x0006, kString = 0x0207,
  kLabel = 0x0204, kXf = 0x00E0, kFormat = 0x041E, kDateMode = 0x0022, kFilePass = 0x002F,
};

inline QByteArray bof(quint16 kind, quint16 version = 0x0600) {
  return record(kBof, u16(version) + u16(kind) + u16(0) + u16(0) + u32(0) + u32(0x0600));
}
inline QByteArray cell(quint16 type, int row, int col, int xf, const QByteArray &rest) {
  return record(type, u16(quint32(row)) + u16(quint32(col)) + u16(quint32(xf)) + rest);
}
// A formula cell with its 8-byte result (a number, or the marked kinds:
// 0 text in a STRING record after it, 1 boolean, 2 error, 3 empty text).
inline QByteArray formulaNumber(int row, int col, int xf, double v) {
  return cell(kFormula, row, col, xf, f64(v) + u16(0) + u32(0) + u16(0));
}
inline QByteArray formulaMarked(int row, int col, int kind, int value = 0) {
  return cell(kFormula, row, col, 0, u8(kind) + u8(0) + u8(value) + u8(0) + u16(0) + u16(0xFFFF) + u16(0) + u32(0) + u16(0));
}

// A workbook stream: the global records given (formats, shared strings …)
// and one worksheet of the cell records given.
inline QByteArray biffWorkbook(const QByteArray &globals, const QByteArray &cells, const QString &sheet = QStringLiteral("S")) {
  const QByteArray name = u8(int(sheet.size())) + u8(needsWide(sheet) ? 1 : 0) + chars(sheet, needsWide(sheet));
  const QByteArray head = bof(0x0005) + globals;
  const int boundSize = 4 + 6 + int(name.size());
  const quint32 at = quint32(head.size() + boundSize + 4); // after BOUNDSHEET and EOF
  return head + record(kBoundSheet, u32(at) + u8(0) + u8(0) + name) + record(kEof, {}) + bof(0x0010) + cells +
         record(kEof, {});
}

// A compound document (512-byte sectors) holding the streams given, each
// kept in the big sectors (filled up to 4096 bytes with zeros). `loop`
// makes the first stream's chain come round to its start.
inline QByteArray compoundFile(const QList<QPair<QString, QByteArray>> &streams, bool loop = false) {
  const quint32 kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFat = 0xFFFFFFFD;
  QList<quint32> fat = {kFat, kEnd}; // sector 0: the table, sector 1: the directory
  QByteArray body, dir;
  auto entry = [](const QString &name, int type, quint32 child, quint32 right, quint32 start, quint32 size) {
    QByteArray e(128, '\0');
    for (int i = 0; i < name.size() && i < 31; ++i)
      qToLittleEndian(quint16(name[i].unicode()), e.data() + 2 * i);
    qToLittleEndian(quint16(2 * (qMin(int(name.size()), 31) + 1)), e.data() + 64);
    e[66] = char(type);
    e[67] = 1;
    qToLittleEndian(0xFFFFFFFFu, e.data() + 68);
    qToLittleEndian(right, e.data() + 72);
    qToLittleEndian(child, e.data() + 76);
    qToLittleEndian(start, e.data() + 116);
    qToLittleEndian(size, e.data() + 120);
    return e;
  };
  dir += entry(QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFF, kEnd, 0);
  for (int i = 0; i < streams.size(); ++i) {
    QByteArray data = streams[i].second;
    const quint32 size = quint32(qMax<qsizetype>(data.size(), 4096));
    data.append(QByteArray(qsizetype(size) - data.size(), '\0'));
    data.append(QByteArray((512 - data.size() % 512) % 512, '\0'));
    const quint32 first = quint32(fat.size());
    const int n = int(data.size() / 512);
    for (int k = 0; k < n; ++k)
      fat << (k + 1 < n ? first + quint32(k) + 1 : (loop && i == 0 ? first : kEnd));
    body += data;
    dir += entry(streams[i].first, 2, 0xFFFFFFFF, i + 1 < streams.size() ? quint32(i + 2) : 0xFFFFFFFF, first, size);
  }
  dir.append(QByteArray((512 - dir.size() % 512) % 512, '\0'));
  Q_ASSERT(dir.size() == 512 && fat.size() <= 128);
  QByteArray table;
  for (int i = 0; i < 128; ++i)
    table += u32(i < fat.size() ? fat[i] : kFree);
  QByteArray header = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(16, '\0') + u16(0x3E) + u16(3) + u16(0xFFFE) +
                      u16(9) + u16(6) + QByteArray(6, '\0') + u32(0) + u32(1) + u32(1) + u32(0) + u32(4096) + u32(kEnd) +
                      u32(0) + u32(kEnd) + u32(0);
  header += u32(0);
  for (int i = 1; i < 109; ++i)
    header += u32(kFree);
  return header + table + dir + body;
}

// A classic workbook file: the workbook stream in a compound document.
inline QByteArray xlsFile(const QByteArray &globals, const QByteArray &cells) {
  return compoundFile({{QStringLiteral("Workbook"), biffWorkbook(globals, cells)}});
}

} // namespace filefixture
