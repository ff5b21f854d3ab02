/*
 * Opens a spreadsheet file held wholly in memory and reads one sheet at a time into rows of cell
 * texts. openData() tells xlsx, xls and csv/txt apart by leading bytes or suffix and prepares the
 * sheet names. For xlsx it reads the package's relationships, workbook, shared strings and cell
 * formats into Impl; for xls it hands the bytes to TqyXlsReader; for text it only picks the
 * separator. readSheet() needs a successful open before it. It dispatches by kind, and every
 * reader writes through SheetRows, which caps the cells taken. Zip entries are unpacked through
 * memory callbacks against a byte budget that is reset for the open and for each sheet read.
 */
#include "TqyWorkbook.h"

#include "TqyCsv.h"
#include "TqyXlsReader.h"
#include "qyNumber.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QLocale>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cmath>
#include <cstring>
#include <minizip/unzip.h>

namespace {
const QString kDamaged = QStringLiteral("文件已损坏或不是有效的Excel工作簿。");
const QString kProtected = QStringLiteral("工作簿受密码保护，请先在Excel中取消密码后再导入。");
const QString kOldFormat = QStringLiteral("这是Excel 95或更早版本的工作簿，请在Excel中另存为.xlsx格式后再导入。");

// Rounds up: 1 byte and 1048576 bytes both give 1, and 1048577 bytes give 2.
QString megabytes(qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

QString outOfSheet(const QString &ref) {
  return QStringLiteral("文件已损坏：单元格位置“%1”超出了工作表的范围（最大为 XFD1048576）。").arg(ref.left(40));
}

// A cell reference such as "AB12": at most three letters (up to XFD) and
// seven digits (up to 1048576); anything else is no reference of a sheet.
bool parseRef(QStringView ref, int *row, int *col) {
  qsizetype i = 0;
  int c = 0;
  // Letters form a base-26 number from 1. "AB12" gives c = 1*26+2 = 28 and r = 12, stored as
  // column 27 and row 11; "XFD" gives 24*676+6*26+4 = 16384.
  for (; i < ref.size() && i < 4; ++i) {
    const char16_t ch = ref[i].unicode();
    if (ch >= u'A' && ch <= u'Z')
      c = c * 26 + (ch - u'A' + 1);
    else if (ch >= u'a' && ch <= u'z')
      c = c * 26 + (ch - u'a' + 1);
    else
      break;
  }
  qsizetype digits = 0;
  int r = 0;
  // At most eight digits are read; any more leave i short of the end, and the check below fails.
  for (; i < ref.size() && digits < 8; ++i, ++digits) {
    const char16_t ch = ref[i].unicode();
    if (ch < u'0' || ch > u'9')
      return false;
    r = r * 10 + (ch - u'0');
  }
  if (i != ref.size() || c < 1 || c > TqyWorkbook::kMaxColumns || digits == 0 || r < 1 || r > TqyWorkbook::kMaxRows)
    return false;
  *row = r - 1;
  *col = c - 1;
  return true;
}

// A row number attribute: 1 to 1048576.
bool parseRowNumber(QStringView text, int *row) {
  // Seven digits at most, which is enough for 1048576 and keeps r from overflowing.
  if (text.isEmpty() || text.size() > 7)
    return false;
  int r = 0;
  for (QChar ch : text) {
    if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
      return false;
    r = r * 10 + (ch.unicode() - '0');
  }
  if (r < 1 || r > TqyWorkbook::kMaxRows)
    return false;
  *row = r - 1;
  return true;
}

// Matches the local name, so a prefixed attribute such as r:id is found as "id".
QString attr(const QXmlStreamReader &x, const char *name) {
  for (const QXmlStreamAttribute &a : x.attributes())
    if (a.name() == QLatin1String(name))
      return a.value().toString();
  return {};
}

// The cells of one sheet as rows that keep their own length. Every place
// a row takes, and every row, counts against the budget.
class SheetRows {
public:
  SheetRows(QList<QStringList> *rows, qint64 budget, const QString &sheet)
      : m_rows(rows), m_budget(budget), m_left(budget), m_sheet(sheet) {}
  bool set(int row, int col, const QString &text) {
    if (row < 0 || col < 0 || row >= TqyWorkbook::kMaxRows || col >= TqyWorkbook::kMaxColumns) {
      error = kDamaged;
      return false;
    }
    // A new row costs one and a new cell in a row costs one: set(2, 3) on an empty sheet spends 3
    // and then 4, 7 in all. Rewriting an existing cell costs nothing.
    if (row >= m_rows->size()) {
      if (!spend(row + 1 - m_rows->size()))
        return false;
      m_rows->resize(row + 1);
    }
    QStringList &r = (*m_rows)[row];
    if (col >= r.size()) {
      if (!spend(col + 1 - r.size()))
        return false;
      r.resize(col + 1);
    }
    r[col] = text;
    return true;
  }
  bool append(const QStringList &row) {
    // A row costs its cells plus one for the row itself.
    if (!spend(row.size() + 1))
      return false;
    m_rows->append(row);
    return true;
  }
  // Removes empty rows at the end and empty cells at the end of each row.
  void finish() {
    // Trailing cells are dropped only when exactly empty, while a trailing row goes when all its
    // cells are blank after trimming.
    for (QStringList &r : *m_rows)
      while (!r.isEmpty() && r.last().isEmpty())
        r.removeLast();
    while (!m_rows->isEmpty()) {
      bool empty = true;
      for (const QString &s : m_rows->last())
        if (!s.trimmed().isEmpty()) {
          empty = false;
          break;
        }
      if (!empty)
        break;
      m_rows->removeLast();
    }
  }
  QString error;

private:
  bool spend(qint64 n) {
    // The amount is subtracted before the check, so once the budget is exceeded every later call
    // fails too.
    m_left -= n;
    if (m_left >= 0)
      return true;
    error = QStringLiteral("工作表“%1”的数据超过了可以导入的范围（%2 个单元格），请分成几个文件导入。")
                .arg(m_sheet).arg(m_budget);
    return false;
  }
  QList<QStringList> *m_rows;
  qint64 m_budget, m_left;
  QString m_sheet;
};

// ---------------------------------------------------------------------------
// The zip package, read from memory. An entry is unpacked as it is read;
// its declared size is not trusted, the budget of unpacked bytes is.

struct MemFile {
  const QByteArray *data;
  qint64 pos = 0;
};
// The package bytes arrive as the opaque pointer, and each open gets its own read position.
voidpf ZCALLBACK memOpen(voidpf opaque, const void *, int) { return new MemFile{static_cast<const QByteArray *>(opaque)}; }
uLong ZCALLBACK memRead(voidpf, voidpf stream, void *buf, uLong size) {
  auto *f = static_cast<MemFile *>(stream);
  // Reads are clamped to what is left, so a read at the end returns 0.
  const qint64 n = qBound<qint64>(0, f->data->size() - f->pos, qint64(size));
  if (n > 0)
    std::memcpy(buf, f->data->constData() + f->pos, size_t(n));
  f->pos += n;
  return uLong(n);
}
// Writing is refused; the package is only read.
uLong ZCALLBACK memWrite(voidpf, voidpf, const void *, uLong) { return 0; }
ZPOS64_T ZCALLBACK memTell(voidpf, voidpf stream) { return ZPOS64_T(static_cast<MemFile *>(stream)->pos); }
long ZCALLBACK memSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto *f = static_cast<MemFile *>(stream);
  qint64 base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR)
    base = f->pos;
  else if (origin == ZLIB_FILEFUNC_SEEK_END)
    base = f->data->size();
  // Offsets larger than the data are refused before the addition, so the sum cannot overflow.
  if (offset > ZPOS64_T(f->data->size()))
    return -1;
  const qint64 to = base + qint64(offset);
  if (to < 0 || to > f->data->size())
    return -1;
  f->pos = to;
  return 0;
}
int ZCALLBACK memClose(voidpf, voidpf stream) {
  delete static_cast<MemFile *>(stream);
  return 0;
}
int ZCALLBACK memError(voidpf, voidpf) { return 0; }

class Zip {
public:
  explicit Zip(const QByteArray &data) {
    zlib_filefunc64_def ff = {memOpen, memRead, memWrite, memTell, memSeek, memClose, memError,
                              const_cast<QByteArray *>(&data)};
    m_z = unzOpen2_64("", &ff);
  }
  ~Zip() {
    if (m_z)
      unzClose(m_z);
  }
  bool isOpen() const { return m_z != nullptr; }
  // Makes the entry current for reading (names compared without case).
  bool openEntry(const QString &name) {
    // Locating and then opening makes the entry current; case flag 2 compares names without case.
    return m_z && unzLocateFile(m_z, name.toUtf8().constData(), 2) == UNZ_OK && unzOpenCurrentFile(m_z) == UNZ_OK;
  }
  bool hasEntry(const QString &name) { return m_z && unzLocateFile(m_z, name.toUtf8().constData(), 2) == UNZ_OK; }
  unzFile handle() const { return m_z; }

private:
  unzFile m_z = nullptr;
};

// The current entry of a zip package as a device for the XML reader.
class ZipEntryDevice : public QIODevice {
public:
  // Opened at construction so the XML reader can read at once; the entry must already be current.
  ZipEntryDevice(Zip &zip, qint64 *budget) : m_zip(zip), m_budget(budget) { open(QIODevice::ReadOnly); }
  ~ZipEntryDevice() override {
    if (!m_closed)
      unzCloseCurrentFile(m_zip.handle());
  }
  bool isSequential() const override { return true; }
  bool overBudget() const { return m_overBudget; }
  bool failed() const { return m_failed; }

protected:
  qint64 readData(char *data, qint64 max) override {
    if (m_closed || m_failed || m_overBudget)
      return -1;
    if (max <= 0)
      return 0;
    // At most 1 MiB per call.
    const int n = unzReadCurrentFile(m_zip.handle(), data, unsigned(qMin<qint64>(max, 1 << 20)));
    if (n < 0) {
      m_failed = true;
      return -1;
    }
    // Zero bytes means the entry has ended; closing it checks the checksum, and a mismatch marks
    // the read as failed.
    if (n == 0) { // the end: the checksum tells whether what came is whole
      m_closed = true;
      m_failed = unzCloseCurrentFile(m_zip.handle()) != UNZ_OK;
      return -1;
    }
    *m_budget -= n;
    if (*m_budget < 0) {
      m_overBudget = true;
      return -1;
    }
    return n;
  }
  qint64 writeData(const char *, qint64) override { return -1; }

private:
  Zip &m_zip;
  qint64 *m_budget;
  bool m_closed = false, m_failed = false, m_overBudget = false;
};
} // namespace

struct TqyWorkbook::Impl {
  QByteArray data; // the file
  // Left falls with each part read, while budget keeps the starting value for the message.
  qint64 unpackedBudget = 0, unpackedLeft = 0;
  // xlsx
  QStringList sheetParts; // zip entry of each sheet
  QStringList shared;
  // Holds one kind per xf in cellXfs order, indexed by a cell's s attribute.
  QVector<NumberKind> styles; // per cell format
  DateSystem dates = DateSystem::Excel1900;
  // xls
  TqyXlsReader xls;
  // text
  QChar separator = QLatin1Char(',');

  // Reads a part of the package with the XML reader; `each` sees every
  // start element. False with *error for damage or a spent budget.
  template <typename Fn>
  bool readPart(Zip &zip, const QString &name, QString *error, Fn each) {
    if (!zip.openEntry(name)) {
      *error = kDamaged;
      return false;
    }
    ZipEntryDevice dev(zip, &unpackedLeft);
    QXmlStreamReader x(&dev);
    bool ok = true;
    while (ok && !x.atEnd()) {
      x.readNext();
      if (x.isStartElement())
        ok = each(x);
    }
    // Checked first so the budget message wins over the damage message when the reader stops
    // early.
    if (dev.overBudget()) {
      *error = QStringLiteral("文件解压后超过 %1 MB，可能已损坏，无法导入。").arg(megabytes(unpackedBudget));
      return false;
    }
    // A callback that returned false has already set its own error.
    if (!ok)
      return false;
    if (dev.failed() || x.hasError()) {
      *error = kDamaged;
      return false;
    }
    return true;
  }
};

TqyWorkbook::TqyWorkbook() = default;
TqyWorkbook::~TqyWorkbook() = default;

void TqyWorkbook::close() {
  // Dropping d makes readSheet fail until the next open.
  d.reset();
  m_kind = Unknown;
  m_sheets.clear();
  m_path.clear();
}

// ---------------------------------------------------------------------------
// Number formats and the texts of number cells

TqyWorkbook::NumberKind TqyWorkbook::builtinFormatKind(int id) {
  switch (id) {
  // Built-in format ids carry no format code in the file; any id not listed here counts as a plain
  // number.
  case 14: case 15: case 16: case 17: case 22: case 27: case 28: case 29: case 30: case 31: case 36:
  case 50: case 51: case 52: case 53: case 54: case 57: case 58:
    return NumberKind::Date;
  case 18: case 20: case 32: case 34: case 55: return NumberKind::Time;
  case 19: case 21: case 33: case 35: case 45: case 47: case 56: return NumberKind::TimeSeconds;
  case 46: return NumberKind::DurationSeconds;
  default: return NumberKind::Number;
  }
}

TqyWorkbook::NumberKind TqyWorkbook::formatKind(const QString &code) {
  // Only the first section (positive numbers) says how a value is shown;
  // quoted text, escaped characters, [colour] and [$locale] parts say
  // nothing, [h] [m] [s] mean elapsed time.
  bool elapsed = false, date = false, hour = false, minute = false, second = false;
  QChar last; // the last date or time letter, to tell minutes from months
  QString c = code;
  // These markers are removed before the scan so their letters do not count as date or time parts:
  // "h:mm AM/PM" keeps only the h and the m.
  c.replace(QLatin1String("AM/PM"), QString(), Qt::CaseInsensitive);
  c.replace(QLatin1String("A/P"), QString(), Qt::CaseInsensitive);
  c.replace(QStringLiteral("上午/下午"), QString());
  c.replace(QLatin1String("General"), QString(), Qt::CaseInsensitive);
  QList<qsizetype> months; // positions of m runs that may be months
  for (qsizetype i = 0; i < c.size(); ++i) {
    const QChar ch = c[i];
    if (ch == QLatin1Char(';'))
      break;
    // Quoted text is skipped whole, and an unclosed quote ends the scan.
    if (ch == QLatin1Char('"')) {
      const qsizetype end = c.indexOf(QLatin1Char('"'), i + 1);
      i = end < 0 ? c.size() : end;
      continue;
    }
    // The character after an escape, padding or fill mark is literal and is skipped.
    if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
      ++i;
      continue;
    }
    if (ch == QLatin1Char('[')) {
      const qsizetype end = c.indexOf(QLatin1Char(']'), i + 1);
      const QString inner = c.mid(i + 1, (end < 0 ? c.size() : end) - i - 1).toLower();
      // A bracket holding one letter h, m or s, repeated, such as [h] or [mm], marks elapsed time;
      // [Red] is skipped.
      if (!inner.isEmpty() && (inner.count(inner[0]) == inner.size()) &&
          (inner[0] == QLatin1Char('h') || inner[0] == QLatin1Char('m') || inner[0] == QLatin1Char('s'))) {
        elapsed = true;
        (inner[0] == QLatin1Char('s') ? second : hour) = true;
        last = QLatin1Char('h');
      }
      i = end < 0 ? c.size() : end;
      continue;
    }
    const QChar l = ch.toLower();
    if (l == QLatin1Char('y') || l == QLatin1Char('d') || l == QLatin1Char('e')) {
      date = true;
      last = l;
    } else if (l == QLatin1Char('h')) {
      hour = true;
      last = l;
    } else if (l == QLatin1Char('s')) {
      second = true;
      // "mm" just before seconds are minutes
      if (!months.isEmpty() && last == QLatin1Char('m')) {
        months.removeLast();
        minute = true;
      }
      last = l;
    } else if (l == QLatin1Char('m')) {
      while (i + 1 < c.size() && c[i + 1].toLower() == QLatin1Char('m'))
        ++i;
      // After an hour an m run means minutes, so "h:mm" gives Time. Otherwise it may be a month,
      // as in "yyyy-mm-dd", which gives Date.
      if (last == QLatin1Char('h'))
        minute = true;
      else
        months << i;
      last = QLatin1Char('m');
    }
  }
  if (!months.isEmpty())
    date = true;
  // Elapsed time wins over dates and dates over clock times: "[h]:mm:ss" gives DurationSeconds.
  if (elapsed)
    return second ? NumberKind::DurationSeconds : NumberKind::Duration;
  if (date)
    return NumberKind::Date;
  if (hour || minute || second)
    return second ? NumberKind::TimeSeconds : NumberKind::Time;
  return NumberKind::Number;
}

QString TqyWorkbook::numberText(double v) { return qyNumberText(v); }

namespace {
// Whole days and seconds of a serial, the seconds rounded; false outside
// the years 1 to 9999.
bool splitSerial(double serial, qint64 *days, qint64 *secs) {
  if (!std::isfinite(serial) || serial < -693593 || serial > 2958466)
    return false;
  *days = qint64(std::floor(serial));
  *secs = qint64(std::llround((serial - double(*days)) * 86400.0));
  // Rounding can reach a full day: 0.999999999 gives 86400 seconds, carried into the next day as
  // 0.
  if (*secs >= 86400) {
    ++*days;
    *secs -= 86400;
  }
  return true;
}

QString clockText(qint64 secs, bool seconds) {
  const QTime t = QTime(0, 0).addSecs(int(secs));
  return t.toString(seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

QString dateText(const QDate &date, qint64 secs) {
  if (!date.isValid())
    return {};
  const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
  return secs ? day + QLatin1Char(' ') + clockText(secs, true) : day;
}
} // namespace

QString TqyWorkbook::serialDateText(double serial, bool date1904) {
  return numberCellText(serial, NumberKind::Date, date1904 ? DateSystem::Excel1904 : DateSystem::Excel1900);
}

QString TqyWorkbook::numberCellText(double v, NumberKind kind, DateSystem system) {
  qint64 days = 0, secs = 0;
  switch (kind) {
  case NumberKind::Number: break;
  case NumberKind::Time:
  case NumberKind::TimeSeconds:
    if (!splitSerial(v, &days, &secs))
      break;
    return clockText(secs, kind == NumberKind::TimeSeconds);
  case NumberKind::Duration:
  case NumberKind::DurationSeconds: {
    if (!std::isfinite(v) || std::fabs(v) > 1e9)
      break;
    // 1.5 days gives 129600 seconds, shown as "36:00" or "36:00:00". Without seconds the total
    // rounds to the nearest minute, so 90 seconds show as "0:02".
    qint64 total = qint64(std::llround(std::fabs(v) * 86400.0));
    const bool withSeconds = kind == NumberKind::DurationSeconds;
    if (!withSeconds)
      total = (total + 30) / 60 * 60;
    QString s = QStringLiteral("%1:%2").arg(total / 3600).arg(total / 60 % 60, 2, 10, QLatin1Char('0'));
    if (withSeconds)
      s += QStringLiteral(":%1").arg(total % 60, 2, 10, QLatin1Char('0'));
    // A negative value that rounds to zero shows no sign.
    return v < 0 && total ? QLatin1Char('-') + s : s;
  }
  case NumberKind::Date: {
    if (!splitSerial(v, &days, &secs))
      break;
    QDate date;
    switch (system) {
    case DateSystem::Excel1904: date = QDate(1904, 1, 1).addDays(days); break;
    case DateSystem::Calc1900: date = QDate(1899, 12, 30).addDays(days); break;
    case DateSystem::Excel1900:
      // Serial 1 is 1900-01-01 and 60 the 29 February 1900 that never was;
      // from 61 (1900-03-01) on, the count runs from 1899-12-30. Serial 0
      // holds a time of day only; negative serials are no dates.
      if (days == 0)
        return clockText(secs, true);
      if (days == 60)
        return QStringLiteral("1900-02-29") + (secs ? QLatin1Char(' ') + clockText(secs, true) : QString());
      if (days < 0)
        return qyNumberText(v);
      // Serial 1 gives 1899-12-31 plus 1, which is 1900-01-01, and serial 61 gives 1899-12-30 plus
      // 61, which is 1900-03-01. A serial of 1.5 gives "1900-01-01 12:00:00".
      date = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
      break;
    }
    const QString t = dateText(date, secs);
    // An invalid date falls back to the number text.
    if (!t.isEmpty())
      return t;
    break;
  }
  }
  return qyNumberText(v);
}

// ---------------------------------------------------------------------------

bool TqyWorkbook::open(const QString &path, QString *error) {
  close();
  QString dummy;
  if (!error)
    error = &dummy;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("无法打开文件：%1").arg(QFileInfo(path).fileName());
    return false;
  }
  // The size is checked before reading, and the read takes one byte more than the limit so that a
  // file which grew in between is caught as well.
  if (f.size() > m_limits.fileBytes) {
    *error = QStringLiteral("文件超过 %1 MB，无法导入，请分成几个文件。").arg(megabytes(m_limits.fileBytes));
    return false;
  }
  const QByteArray data = f.read(m_limits.fileBytes + 1);
  if (data.size() > m_limits.fileBytes) {
    *error = QStringLiteral("文件超过 %1 MB，无法导入，请分成几个文件。").arg(megabytes(m_limits.fileBytes));
    return false;
  }
  if (!openData(data, path, error))
    return false;
  m_path = path;
  return true;
}

bool TqyWorkbook::openData(const QByteArray &data, const QString &fileName, QString *error) {
  close();
  QString dummy;
  if (!error)
    error = &dummy;
  m_path = fileName;
  d = std::make_unique<Impl>();
  d->data = data;
  const QString suffix = QFileInfo(fileName).suffix();
  bool ok;
  // The xlsx and xls kinds are known by their leading bytes whatever the suffix. Only data
  // matching neither falls back to the suffix.
  if (data.startsWith("PK\x03\x04")) {
    m_kind = Xlsx;
    ok = openXlsx(error);
  } else if (data.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"))) {
    m_kind = Xls;
    ok = openXls(error);
  } else if (suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ||
             suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0) {
    m_kind = Csv;
    // A .txt file is read as tab-separated and a .csv file as comma-separated; the text itself is
    // parsed only in readSheet.
    d->separator = suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0 ? QLatin1Char('\t') : QLatin1Char(',');
    m_sheets << QFileInfo(fileName).completeBaseName();
    ok = true;
  } else {
    *error = kDamaged;
    ok = false;
  }
  if (!ok) {
    // The message is copied so that it survives the close() that resets the half-opened workbook.
    const QString e = *error;
    close();
    *error = e;
  }
  return ok;
}

bool TqyWorkbook::openXlsx(QString *error) {
  Zip zip(d->data);
  if (!zip.isOpen()) {
    *error = kDamaged;
    return false;
  }
  // One budget covers all the parts read during the open.
  d->unpackedBudget = d->unpackedLeft = m_limits.unpackedBytes;
  QHash<QString, QString> targets; // relationship id -> worksheet part
  if (!d->readPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), error, [&](QXmlStreamReader &x) {
        if (x.name() == QLatin1String("Relationship") && attr(x, "Type").endsWith(QLatin1String("/worksheet"))) {
          const QString target = attr(x, "Target");
          // Relative targets sit under xl/, so "worksheets/sheet1.xml" becomes
          // "xl/worksheets/sheet1.xml"; a leading '/' means the package root.
          targets.insert(attr(x, "Id"), QDir::cleanPath(target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                                                           : QStringLiteral("xl/") + target));
        }
        return true;
      }))
    return false;
  bool calc = false;
  if (!d->readPart(zip, QStringLiteral("xl/workbook.xml"), error, [&](QXmlStreamReader &x) {
        if (x.name() == QLatin1String("workbookPr")) {
          const QString v = attr(x, "date1904");
          if (v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            d->dates = DateSystem::Excel1904;
        } else if (x.name() == QLatin1String("fileVersion")) {
          // One spreadsheet program counts every serial of its own files
          // from 1899-12-30, the days before 1900-03-01 included.
          calc = attr(x, "appName") == QLatin1String("Calc");
        } else if (x.name() == QLatin1String("sheet")) {
          // A sheet without a worksheet relationship is left out, which keeps m_sheets and
          // sheetParts the same length.
          const QString part = targets.value(attr(x, "id"));
          if (!part.isEmpty()) {
            m_sheets << attr(x, "name");
            d->sheetParts << part;
          }
        }
        return true;
      }))
    return false;
  // The date1904 flag takes precedence over the Calc count.
  if (calc && d->dates == DateSystem::Excel1900)
    d->dates = DateSystem::Calc1900;
  if (zip.hasEntry(QStringLiteral("xl/sharedStrings.xml"))) {
    // Shared strings are capped by the same number as the cells of one sheet.
    const qint64 maxStrings = m_limits.cells;
    if (!d->readPart(zip, QStringLiteral("xl/sharedStrings.xml"), error, [&](QXmlStreamReader &x) {
          if (x.name() != QLatin1String("si"))
            return true;
          // The text runs of the item; phonetic guides are left out.
          QString text;
          int depth = 1, phonetic = 0;
          // The callback reads the whole si subtree itself. readElementText consumes the end tag
          // of a t element, which is why a t leaves depth unchanged.
          while (depth > 0 && !x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
              if (x.name() == QLatin1String("rPh"))
                ++phonetic;
              // Text inside rPh phonetic runs is left out.
              if (x.name() == QLatin1String("t") && !phonetic) {
                text += x.readElementText();
                continue;
              }
              ++depth;
            } else if (x.isEndElement()) {
              if (x.name() == QLatin1String("rPh"))
                --phonetic;
              --depth;
            }
          }
          if (d->shared.size() >= maxStrings) {
            *error = kDamaged;
            return false;
          }
          d->shared << text;
          return true;
        }))
      return false;
  }
  if (zip.hasEntry(QStringLiteral("xl/styles.xml"))) {
    QHash<int, QString> custom;
    bool inXfs = false;
    // Custom formats are looked up as each xf is read, so only numFmt elements seen before that xf
    // are known. xf entries under cellStyles or dxfs are ignored.
    if (!d->readPart(zip, QStringLiteral("xl/styles.xml"), error, [&](QXmlStreamReader &x) {
          if (x.name() == QLatin1String("numFmt")) {
            custom.insert(attr(x, "numFmtId").toInt(), attr(x, "formatCode"));
          } else if (x.name() == QLatin1String("cellXfs")) {
            inXfs = true;
          } else if (x.name() == QLatin1String("cellStyles") || x.name() == QLatin1String("dxfs")) {
            inXfs = false;
          } else if (inXfs && x.name() == QLatin1String("xf")) {
            const int id = attr(x, "numFmtId").toInt();
            d->styles << (custom.contains(id) ? formatKind(custom.value(id)) : builtinFormatKind(id));
          }
          return true;
        }))
      return false;
  }
  return true;
}

bool TqyWorkbook::readXlsx(int index, QList<QStringList> *rows, QString *error) {
  Zip zip(d->data);
  // Each sheet read gets a fresh unpacked budget and a fresh cell budget.
  d->unpackedBudget = d->unpackedLeft = m_limits.unpackedBytes;
  SheetRows out(rows, m_limits.cells, m_sheets[index]);
  int rowNo = -1, nextCol = 0;
  const bool ok = d->readPart(zip, d->sheetParts[index], error, [&](QXmlStreamReader &x) {
    if (x.name() == QLatin1String("row")) {
      const QString r = attr(x, "r");
      // A row without r follows the previous one, starting from -1, so the first such row is row
      // 0.
      if (r.isEmpty()) {
        ++rowNo;
      } else if (!parseRowNumber(r, &rowNo)) {
        *error = outOfSheet(r);
        return false;
      }
      if (rowNo >= kMaxRows) {
        *error = outOfSheet(QString::number(qint64(rowNo) + 1));
        return false;
      }
      nextCol = 0;
      return true;
    }
    if (x.name() != QLatin1String("c"))
      return true;
    const QString ref = attr(x, "r");
    const QString type = attr(x, "t");
    // A cell without r takes the column after the previous cell; cells before any row element go
    // to row 0.
    int row = qMax(rowNo, 0), col = nextCol;
    if (!ref.isEmpty() && !parseRef(ref, &row, &col)) {
      *error = outOfSheet(ref);
      return false;
    }
    if (col >= kMaxColumns) {
      *error = outOfSheet(ref);
      return false;
    }
    nextCol = col + 1;
    bool styleOk = false;
    const int style = attr(x, "s").toInt(&styleOk);
    QString value, inlineText;
    bool hasValue = false;
    // the children of the cell: <v>, <f>, <is>
    int phonetic = 0;
    // Reads the cell's children up to its own end tag, so the outer loop resumes after the cell.
    while (!x.atEnd()) {
      x.readNext();
      if (x.isEndElement()) {
        if (x.name() == QLatin1String("c"))
          break;
        if (x.name() == QLatin1String("rPh"))
          --phonetic;
        continue;
      }
      if (!x.isStartElement())
        continue;
      if (x.name() == QLatin1String("v")) {
        value = x.readElementText();
        hasValue = true;
      } else if (x.name() == QLatin1String("rPh")) {
        ++phonetic;
      } else if (x.name() == QLatin1String("t") && !phonetic) {
        inlineText += x.readElementText();
        hasValue = true;
      } else if (x.name() == QLatin1String("f")) {
        x.skipCurrentElement();
      }
    }
    // Cells without a <v> or inline text are not stored and spend no budget.
    if (!hasValue)
      return true;
    QString text;
    if (type == QLatin1String("s")) {
      bool okIndex = false;
      const int i = value.trimmed().toInt(&okIndex);
      if (!okIndex || i < 0 || i >= d->shared.size()) {
        *error = kDamaged;
        return false;
      }
      text = d->shared[i];
    } else if (type == QLatin1String("inlineStr")) {
      text = inlineText;
    } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
      text = value;
    } else if (type == QLatin1String("b")) {
      text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else if (type == QLatin1String("d")) {
      const QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODate);
      // An ISO date-time gives "yyyy-MM-dd", with the time appended when it is not midnight.
      text = dt.isValid() ? dateText(dt.date(), QTime(0, 0).secsTo(dt.time())) : value;
    } else {
      bool okNumber = false;
      const double v = value.trimmed().toDouble(&okNumber);
      if (!okNumber)
        text = value;
      else
        text = numberCellText(v, styleOk && style >= 0 && style < d->styles.size() ? d->styles[style] : NumberKind::Number,
                              d->dates);
    }
    if (!out.set(row, col, text)) {
      *error = out.error;
      return false;
    }
    return true;
  });
  if (!ok)
    return false;
  out.finish();
  return true;
}

bool TqyWorkbook::openXls(QString *error) {
  switch (d->xls.open(d->data)) {
  case TqyXlsReader::Ok: m_sheets = d->xls.sheetNames(); return true;
  case TqyXlsReader::Protected: *error = kProtected; return false;
  case TqyXlsReader::OldFormat: *error = kOldFormat; return false;
  default: *error = kDamaged; return false;
  }
}

bool TqyWorkbook::readXls(int index, QList<QStringList> *rows, QString *error) {
  SheetRows out(rows, m_limits.cells, m_sheets[index]);
  const TqyXlsReader::Status st =
      d->xls.readSheet(index, [&out](int row, int col, const QString &text) { return out.set(row, col, text); });
  if (st != TqyXlsReader::Ok) {
    *error = st == TqyXlsReader::Stopped ? out.error : kDamaged;
    return false;
  }
  out.finish();
  return true;
}

bool TqyWorkbook::readCsv(QList<QStringList> *rows, QString *error) {
  const QByteArray &bytes = d->data;
  // UTF-16 with its byte-order mark (the spreadsheets' "Unicode text"),
  // else UTF-8 (with or without the mark); a file that is not valid UTF-8
  // was saved in the Chinese Windows code page.
  QString text;
  // A UTF-16 byte-order mark picks the byte order and is dropped before decoding.
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    text = utf16.decode(bytes.mid(2));
  } else {
    QStringDecoder utf8(QStringDecoder::Utf8);
    text = utf8.decode(bytes);
    if (utf8.hasError()) {
      // If that codec is not available, the UTF-8 text with its replacement characters stays.
      QStringDecoder gbk("GBK");
      if (gbk.isValid())
        text = gbk.decode(bytes);
    }
  }
  SheetRows out(rows, m_limits.cells, m_sheets.value(0));
  QString csvError;
  const bool ok = TqyCsv::parse(text, d->separator, kMaxColumns, [&](const TqyCsv::Row &r) {
    QStringList row;
    row.reserve(r.size());
    for (const QVariant &v : r) {
      QString s = v.toString();
      // The mark that keeps a spreadsheet from running the text as a
      // formula (see qyExport) is not part of the value.
      if (s.size() > 1 && s.at(0) == QLatin1Char('\'') && QStringLiteral("=+-@").contains(s.at(1)))
        s.remove(0, 1);
      row << s;
    }
    return out.append(row);
  }, &csvError);
  if (!ok) {
    *error = csvError.isEmpty() ? out.error : csvError;
    return false;
  }
  out.finish();
  return true;
}

bool TqyWorkbook::readSheet(int index, QList<QStringList> *rows, QString *error) {
  QString dummy;
  if (!error)
    error = &dummy;
  // Rows are cleared at the start and again on failure, so a caller never sees part of a sheet.
  rows->clear();
  if (!d || index < 0 || index >= m_sheets.size()) {
    *error = QStringLiteral("找不到指定的工作表。");
    return false;
  }
  bool ok = false;
  switch (m_kind) {
  case Xlsx: ok = readXlsx(index, rows, error); break;
  case Xls: ok = readXls(index, rows, error); break;
  case Csv: ok = readCsv(rows, error); break;
  default: *error = kDamaged; break;
  }
  if (!ok) {
    rows->clear();
    return false;
  }
  return true;
}
