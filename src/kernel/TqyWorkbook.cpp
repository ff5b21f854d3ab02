#include "TqyWorkbook.h"

#include "TqyCsv.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>
#include <minizip/unzip.h>

namespace {
const QString kDamaged = QStringLiteral("文件已损坏或不是有效的Excel工作簿。");
const QString kProtected = QStringLiteral("工作簿受密码保护，请先在Excel中取消密码后再导入。");

// Column number (0-based) of a cell reference such as "AB12".
int columnOfRef(QStringView ref) {
  int col = 0, n = 0;
  for (QChar ch : ref) {
    if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
      col = col * 26 + (ch.unicode() - 'A' + 1);
    else if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
      col = col * 26 + (ch.unicode() - 'a' + 1);
    else
      break;
    ++n;
  }
  return n ? col - 1 : -1;
}

int rowOfRef(QStringView ref) {
  int i = 0;
  while (i < ref.size() && ref[i].isLetter())
    ++i;
  bool ok = false;
  int r = ref.mid(i).toInt(&ok);
  return ok ? r - 1 : -1;
}

// Built-in number formats that show dates or times.
bool isBuiltinDateFormat(int id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// A custom format shows a date when it has date or time letters outside
// quoted text, escapes and [colour] sections.
bool isDateFormatCode(const QString &code) {
  bool inQuote = false;
  int bracket = 0;
  for (int i = 0; i < code.size(); ++i) {
    QChar ch = code[i];
    if (ch == QLatin1Char('"')) {
      inQuote = !inQuote;
      continue;
    }
    if (inQuote)
      continue;
    if (ch == QLatin1Char('\\')) {
      ++i;
      continue;
    }
    if (ch == QLatin1Char('['))
      ++bracket;
    else if (ch == QLatin1Char(']'))
      bracket = qMax(0, bracket - 1);
    else if (!bracket) {
      const QChar l = ch.toLower();
      if (l == QLatin1Char('y') || l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('h') ||
          l == QLatin1Char('s'))
        return true;
      if (code.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        i += 6;
    }
  }
  return false;
}

// An open zip package, closed when it goes.
class Zip {
public:
  explicit Zip(const QString &path) : m_z(unzOpen64(QFile::encodeName(path).constData())) {}
  ~Zip() {
    if (m_z)
      unzClose(m_z);
  }
  bool isOpen() const { return m_z != nullptr; }
  // The whole entry (names compared without case).
  bool read(const QString &name, QByteArray *data) {
    if (!m_z || unzLocateFile(m_z, name.toUtf8().constData(), 2) != UNZ_OK)
      return false;
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(m_z, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > (1u << 30) || unzOpenCurrentFile(m_z) != UNZ_OK)
      return false;
    data->resize(qsizetype(info.uncompressed_size));
    qsizetype got = 0;
    int n = 0;
    while (got < data->size() && (n = unzReadCurrentFile(m_z, data->data() + got, unsigned(qMin<qsizetype>(data->size() - got, 1 << 20)))) > 0)
      got += n;
    const bool ok = n >= 0 && got == data->size() && unzCloseCurrentFile(m_z) == UNZ_OK;
    return ok;
  }

private:
  unzFile m_z;
};

bool readEntry(Zip &zip, const QString &name, QByteArray *data) { return zip.read(name, data); }

QString attr(const QXmlStreamReader &x, const char *name) {
  for (const QXmlStreamAttribute &a : x.attributes())
    if (a.name() == QLatin1String(name))
      return a.value().toString();
  return {};
}

// Drops empty rows at the end and pads every row to the widest one.
void finishRows(QList<QStringList> *rows) {
  while (!rows->isEmpty()) {
    const QStringList &last = rows->last();
    bool empty = true;
    for (const QString &s : last)
      if (!s.trimmed().isEmpty()) {
        empty = false;
        break;
      }
    if (!empty)
      break;
    rows->removeLast();
  }
  int width = 0;
  for (QStringList &r : *rows) {
    while (!r.isEmpty() && r.last().isEmpty())
      r.removeLast();
    width = qMax(width, int(r.size()));
  }
  for (QStringList &r : *rows)
    while (r.size() < width)
      r << QString();
}
} // namespace

struct TqyWorkbook::Impl {
  // xlsx
  QStringList sheetParts; // zip entry of each sheet
  QStringList shared;
  QVector<bool> dateStyle; // per cell style index
  bool date1904 = false;
  // xls
  const void *xls = nullptr;
  ~Impl() {
    if (xls)
      freexl_close(xls);
  }
};

TqyWorkbook::TqyWorkbook() = default;
TqyWorkbook::~TqyWorkbook() = default;

void TqyWorkbook::close() {
  d.reset();
  m_kind = Unknown;
  m_sheets.clear();
  m_path.clear();
}

QString TqyWorkbook::numberText(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
    return QString::number(qint64(v));
  return QString::number(v, 'g', 15);
}

QString TqyWorkbook::serialDateText(double serial, bool date1904) {
  // The 1900 system counts a 29 February 1900 that never was: serials from
  // 61 on are one day ahead, so counting from 30 December 1899 is right
  // for them (and for the dates a user types).
  const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
  const qint64 days = qint64(std::floor(serial));
  qint64 secs = qint64(std::llround((serial - double(days)) * 86400.0));
  QDate date = base.addDays(days + secs / 86400);
  secs %= 86400;
  const QTime time = QTime(0, 0).addSecs(int(secs));
  if (days == 0 && !date1904 && secs)
    return time.toString(QStringLiteral("HH:mm:ss"));
  if (secs == 0)
    return date.toString(QStringLiteral("yyyy-MM-dd"));
  return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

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
  const QByteArray head = f.read(8);
  f.close();
  m_path = path;
  d = std::make_unique<Impl>();
  bool ok;
  if (head.startsWith("PK\x03\x04")) {
    m_kind = Xlsx;
    ok = openXlsx(error);
  } else if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"))) {
    m_kind = Xls;
    ok = openXls(error);
  } else if (QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ||
             QFileInfo(path).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0) {
    m_kind = Csv;
    ok = openCsv(error);
  } else {
    *error = kDamaged;
    ok = false;
  }
  if (!ok) {
    const QString e = *error;
    close();
    *error = e;
  }
  return ok;
}

bool TqyWorkbook::openXlsx(QString *error) {
  Zip zip(m_path);
  if (!zip.isOpen()) {
    *error = kDamaged;
    return false;
  }
  QByteArray wbXml, relsXml, data;
  if (!readEntry(zip, QStringLiteral("xl/workbook.xml"), &wbXml) ||
      !readEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), &relsXml)) {
    *error = kDamaged;
    return false;
  }
  QHash<QString, QString> targets; // relationship id -> worksheet part
  {
    QXmlStreamReader x(relsXml);
    while (!x.atEnd()) {
      x.readNext();
      if (x.isStartElement() && x.name() == QLatin1String("Relationship") &&
          attr(x, "Type").endsWith(QLatin1String("/worksheet"))) {
        QString target = attr(x, "Target");
        target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        targets.insert(attr(x, "Id"), target);
      }
    }
  }
  {
    QXmlStreamReader x(wbXml);
    while (!x.atEnd()) {
      x.readNext();
      if (!x.isStartElement())
        continue;
      if (x.name() == QLatin1String("workbookPr")) {
        const QString v = attr(x, "date1904");
        d->date1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
      } else if (x.name() == QLatin1String("sheet")) {
        const QString part = targets.value(attr(x, "id"));
        if (!part.isEmpty()) {
          m_sheets << attr(x, "name");
          d->sheetParts << part;
        }
      }
    }
    if (x.hasError()) {
      *error = kDamaged;
      return false;
    }
  }
  if (readEntry(zip, QStringLiteral("xl/sharedStrings.xml"), &data)) {
    QXmlStreamReader x(data);
    QString cur;
    int phonetic = 0;
    bool inSi = false;
    while (!x.atEnd()) {
      x.readNext();
      if (x.isStartElement()) {
        if (x.name() == QLatin1String("si")) {
          inSi = true;
          cur.clear();
        } else if (x.name() == QLatin1String("rPh")) {
          ++phonetic;
        } else if (x.name() == QLatin1String("t") && inSi && !phonetic) {
          cur += x.readElementText();
        }
      } else if (x.isEndElement()) {
        if (x.name() == QLatin1String("si")) {
          d->shared << cur;
          inSi = false;
        } else if (x.name() == QLatin1String("rPh")) {
          --phonetic;
        }
      }
    }
    if (x.hasError()) {
      *error = kDamaged;
      return false;
    }
  }
  if (readEntry(zip, QStringLiteral("xl/styles.xml"), &data)) {
    QXmlStreamReader x(data);
    QHash<int, QString> custom;
    bool inXfs = false;
    while (!x.atEnd()) {
      x.readNext();
      if (x.isStartElement()) {
        if (x.name() == QLatin1String("numFmt"))
          custom.insert(attr(x, "numFmtId").toInt(), attr(x, "formatCode"));
        else if (x.name() == QLatin1String("cellXfs"))
          inXfs = true;
        else if (inXfs && x.name() == QLatin1String("xf")) {
          const int id = attr(x, "numFmtId").toInt();
          d->dateStyle << (custom.contains(id) ? isDateFormatCode(custom.value(id)) : isBuiltinDateFormat(id));
        }
      } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
        inXfs = false;
      }
    }
  }
  return true;
}

bool TqyWorkbook::readXlsx(int index, QList<QStringList> *rows, QString *error) {
  Zip zip(m_path);
  QByteArray xml;
  if (!zip.read(d->sheetParts[index], &xml)) {
    *error = kDamaged;
    return false;
  }
  QXmlStreamReader x(xml);
  int rowNo = -1;
  while (!x.atEnd()) {
    x.readNext();
    if (!x.isStartElement())
      continue;
    if (x.name() == QLatin1String("row")) {
      const QString r = attr(x, "r");
      rowNo = r.isEmpty() ? rowNo + 1 : r.toInt() - 1;
      continue;
    }
    if (x.name() != QLatin1String("c"))
      continue;
    const QString ref = attr(x, "r");
    const QString type = attr(x, "t");
    const int style = attr(x, "s").toInt();
    int col = columnOfRef(ref);
    int row = ref.isEmpty() ? rowNo : rowOfRef(ref);
    if (row < 0)
      row = qMax(rowNo, 0);
    QString value, inlineText;
    bool hasValue = false;
    // children of the cell: <v>, <f>, <is>
    while (!(x.isEndElement() && x.name() == QLatin1String("c")) && !x.atEnd()) {
      x.readNext();
      if (x.isStartElement()) {
        if (x.name() == QLatin1String("v")) {
          value = x.readElementText();
          hasValue = true;
        } else if (x.name() == QLatin1String("t")) {
          inlineText += x.readElementText();
          hasValue = true;
        } else if (x.name() == QLatin1String("f")) {
          x.skipCurrentElement();
        }
      }
    }
    if (!hasValue || row < 0 || row > 1048575)
      continue;
    if (col < 0) {
      col = rows->size() > row ? int((*rows)[row].size()) : 0;
    }
    if (col > 16383)
      continue;
    QString text;
    if (type == QLatin1String("s")) {
      text = d->shared.value(value.toInt());
    } else if (type == QLatin1String("inlineStr")) {
      text = inlineText;
    } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
      text = value;
    } else if (type == QLatin1String("b")) {
      text = value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else {
      bool ok = false;
      const double v = value.toDouble(&ok);
      if (!ok)
        text = value;
      else if (style >= 0 && style < d->dateStyle.size() && d->dateStyle[style])
        text = serialDateText(v, d->date1904);
      else
        text = numberText(v);
    }
    while (rows->size() <= row)
      rows->append(QStringList());
    QStringList &r = (*rows)[row];
    while (r.size() <= col)
      r << QString();
    r[col] = text;
  }
  if (x.hasError()) {
    *error = kDamaged;
    return false;
  }
  return true;
}

bool TqyWorkbook::openXls(QString *error) {
  const QByteArray file = QFile::encodeName(m_path);
  int rc = freexl_open(file.constData(), &d->xls);
  if (rc != FREEXL_OK) {
    d->xls = nullptr;
    // A compound document without a workbook stream is most often a
    // password-protected .xlsx (its package is encrypted inside).
    *error = rc == FREEXL_BIFF_WORKBOOK_NOT_FOUND ? kProtected : kDamaged;
    return false;
  }
  unsigned int info = 0;
  if (freexl_get_info(d->xls, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
    *error = kProtected;
    return false;
  }
  unsigned int count = 0;
  if (freexl_get_info(d->xls, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
    *error = kDamaged;
    return false;
  }
  for (unsigned short i = 0; i < count; ++i) {
    const char *name = nullptr;
    if (freexl_get_worksheet_name(d->xls, i, &name) != FREEXL_OK) {
      *error = kDamaged;
      return false;
    }
    m_sheets << QString::fromUtf8(name ? name : "");
  }
  return true;
}

bool TqyWorkbook::readXls(int index, QList<QStringList> *rows, QString *error) {
  if (freexl_select_active_worksheet(d->xls, (unsigned short)index) != FREEXL_OK) {
    *error = kDamaged;
    return false;
  }
  unsigned int nrows = 0;
  unsigned short ncols = 0;
  if (freexl_worksheet_dimensions(d->xls, &nrows, &ncols) != FREEXL_OK) {
    *error = kDamaged;
    return false;
  }
  for (unsigned int r = 0; r < nrows; ++r) {
    QStringList row;
    row.reserve(ncols);
    for (unsigned short c = 0; c < ncols; ++c) {
      FreeXL_CellValue v;
      QString text;
      if (freexl_get_cell_value(d->xls, r, c, &v) == FREEXL_OK) {
        switch (v.type) {
        case FREEXL_CELL_INT: text = QString::number(v.value.int_value); break;
        case FREEXL_CELL_DOUBLE: text = numberText(v.value.double_value); break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: text = QString::fromUtf8(v.value.text_value); break;
        default: break;
        }
      }
      row << text;
    }
    rows->append(row);
  }
  return true;
}

bool TqyWorkbook::openCsv(QString *error) {
  m_sheets << QFileInfo(m_path).completeBaseName();
  return true;
}

bool TqyWorkbook::readCsv(QList<QStringList> *rows, QString *error) {
  QFile f(m_path);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("无法打开文件：%1").arg(QFileInfo(m_path).fileName());
    return false;
  }
  const QByteArray bytes = f.readAll();
  // UTF-8 (with or without a byte-order mark); a file that is not valid
  // UTF-8 was saved in the Chinese Windows code page.
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) {
    QStringDecoder gbk("GBK");
    if (gbk.isValid())
      text = gbk.decode(bytes);
  }
  const QList<TqyCsv::Row> parsed = TqyCsv::parse(text);
  rows->reserve(parsed.size());
  for (const TqyCsv::Row &r : parsed) {
    QStringList row;
    row.reserve(r.size());
    for (const QVariant &v : r)
      row << v.toString();
    rows->append(row);
  }
  return true;
}

bool TqyWorkbook::readSheet(int index, QList<QStringList> *rows, QString *error) {
  QString dummy;
  if (!error)
    error = &dummy;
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
  finishRows(rows);
  return true;
}
