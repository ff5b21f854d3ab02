/*
 * Reads a BIFF8 workbook out of a compound document. Compound walks the header, the allocation
 * tables and the directory to hand back the Workbook stream. readRecord and Parts cut that stream
 * into records, including text that runs on into continuation records. open must run first: it
 * resets the reader and keeps the sheet names with their stream offsets, the shared strings, the
 * number kind of each XF and the date system. readSheet then starts at one sheet's BOF and passes
 * each cell to the callback as text; the callback stops the read by returning false.
 */
#include "TqyXlsReader.h"

#include <QByteArrayView>
#include <QHash>
#include <cstring>

namespace {
// Little-endian reads of 2, 4 and 8 bytes, built byte by byte so the host's byte order does not
// matter.
quint16 le16(const char *p) { return quint16(quint8(p[0]) | quint8(p[1]) << 8); }
quint32 le32(const char *p) { return quint32(le16(p)) | quint32(le16(p + 2)) << 16; }
double le64Double(const char *p) {
  const quint64 bits = quint64(le32(p)) | quint64(le32(p + 4)) << 32;
  double d;
  // memcpy reinterprets the 64 bits as a double without breaking aliasing rules.
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// ---------------------------------------------------------------------------
// The compound document: sectors chained by the allocation table (FAT),
// small streams in 64-byte sectors of the mini stream (mini FAT).

constexpr quint32 kEndOfChain = 0xFFFFFFFE;

// Keeps a pointer to the array given to open, so that array must outlive every later stream call;
// entries hold the directory in file order, and the root must come first.
class Compound {
public:
  struct Entry {
    QString name;
    int type = 0; // 1 storage, 2 stream, 5 root
    quint32 start = 0;
    quint64 size = 0;
  };
  QList<Entry> entries;

  bool open(const QByteArray &file) {
    m_file = &file;
    if (file.size() < 512 || !file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
      return false;
    const char *h = file.constData();
    // The value at 0x20 must be 6, which matches the 64-byte mini sectors used by stream().
    const int shift = le16(h + 0x1E);
    if ((shift != 9 && shift != 12) || le16(h + 0x20) != 6)
      return false;
    m_size = 1 << shift;
    m_v3 = shift == 9;
    // Sectors are counted after the header, which takes the place of one sector: a 1537-byte file
    // with 512-byte sectors gives (1537 - 1) / 512 = 3, and sector() pads the third sector, which
    // holds one byte, with zeros.
    m_sectors = quint32((file.size() - m_size + m_size - 1) / m_size);
    // This only happens with 4096-byte sectors on a file shorter than one sector.
    if (file.size() < m_size)
      m_sectors = 0;
    const quint32 fatCount = le32(h + 0x2C), firstDir = le32(h + 0x30);
    m_cutoff = le32(h + 0x38);
    const quint32 firstMiniFat = le32(h + 0x3C), firstDifat = le32(h + 0x44), difatCount = le32(h + 0x48);
    // Each FAT sector must be a real sector, so a count above the file's sectors is damage before
    // anything is read.
    if (fatCount > m_sectors)
      return false;
    // The sectors of the allocation table: 109 in the header, the rest in
    // a chain of further sectors.
    QVector<quint32> fatSectors;
    for (quint32 i = 0; i < fatCount && i < 109; ++i)
      fatSectors << le32(h + 0x4C + 4 * i);
    quint32 s = firstDifat;
    // Each DIFAT sector gives m_size / 4 - 1 numbers (127 for 512-byte sectors), and its last slot
    // names the next DIFAT sector. The loop ends after difatCount sectors or once it has fatCount
    // numbers; too few numbers is damage.
    for (quint32 n = 0; n < difatCount && quint32(fatSectors.size()) < fatCount; ++n) {
      if (s >= m_sectors)
        return false;
      const QByteArray sec = sector(s);
      const int per = m_size / 4 - 1;
      for (int i = 0; i < per && quint32(fatSectors.size()) < fatCount; ++i)
        fatSectors << le32(sec.constData() + 4 * i);
      s = le32(sec.constData() + 4 * per);
    }
    if (quint32(fatSectors.size()) < fatCount)
      return false;
    // m_fat gets m_size / 4 next-sector numbers from each FAT sector, so it is indexed by sector
    // number.
    for (quint32 fs : fatSectors) {
      if (fs >= m_sectors)
        return false;
      const QByteArray sec = sector(fs);
      for (int i = 0; i < m_size / 4; ++i)
        m_fat << le32(sec.constData() + 4 * i);
    }
    QByteArray dir;
    if (!readChain(m_fat, firstDir, m_sectors, &dir))
      return false;
    // Directory entries are 128 bytes: a UTF-16 name with its byte length at 64 (capped at 64),
    // the type at 66, the start sector at 116 and the size at 120.
    for (qsizetype at = 0; at + 128 <= dir.size(); at += 128) {
      const char *e = dir.constData() + at;
      Entry en;
      const int nameBytes = qMin<int>(le16(e + 64), 64);
      for (int i = 0; i + 1 < nameBytes; i += 2) {
        const QChar c(le16(e + i));
        if (c.isNull())
          break;
        en.name += c;
      }
      en.type = quint8(e[66]);
      en.start = le32(e + 116);
      // Files with 512-byte sectors use only the low 32 bits of the size; 4096-byte files read all
      // 64.
      en.size = m_v3 ? le32(e + 120) : quint64(le32(e + 120)) | quint64(le32(e + 124)) << 32;
      entries << en;
    }
    if (entries.isEmpty() || entries.first().type != 5)
      return false;
    // The mini stream lives in the root entry's chain.
    if (!readChain(m_fat, entries.first().start, m_sectors, &m_mini, true))
      return false;
    // A chain ends on a sector boundary, so the mini stream is cut back to the size recorded for
    // the root.
    if (quint64(m_mini.size()) > entries.first().size)
      m_mini.truncate(qsizetype(entries.first().size));
    QByteArray mf;
    // Without a mini FAT, m_miniFat stays empty and any non-empty stream below the cutoff fails in
    // stream().
    if (firstMiniFat != kEndOfChain && !readChain(m_fat, firstMiniFat, m_sectors, &mf, true))
      return false;
    for (qsizetype at = 0; at + 4 <= mf.size(); at += 4)
      m_miniFat << le32(mf.constData() + at);
    return true;
  }

  // The content of a stream entry.
  bool stream(const Entry &e, QByteArray *out) const {
    out->clear();
    // A size larger than the whole file cannot be met and is refused before any chain is read.
    if (e.size > quint64(m_file->size()))
      return false;
    bool ok;
    // Streams below the cutoff are gathered from 64-byte mini sectors chained by the mini FAT,
    // with the mini stream's sector count as the limit. Larger streams come straight from the FAT.
    // Both are cut to the entry's size, and a chain shorter than that size is damage.
    if (e.size < m_cutoff) {
      QVector<quint32> chain;
      ok = followChain(m_miniFat, e.start, quint32(m_mini.size() / 64), &chain);
      for (quint32 s : chain)
        out->append(m_mini.mid(qsizetype(s) * 64, 64));
    } else {
      ok = readChain(m_fat, e.start, m_sectors, out);
    }
    if (!ok || quint64(out->size()) < e.size)
      return false;
    out->truncate(qsizetype(e.size));
    return true;
  }

private:
  // A sector's bytes; a last sector cut short by the file is filled with zeros.
  QByteArray sector(quint32 n) const {
    QByteArray s = m_file->mid((qsizetype(n) + 1) * m_size, m_size);
    if (s.size() < m_size)
      s.append(QByteArray(m_size - s.size(), '\0'));
    return s;
  }
  // The sectors of a chain; a chain that leaves the table, ends unmarked or
  // comes round again is damage.
  static bool followChain(const QVector<quint32> &fat, quint32 start, quint32 limit, QVector<quint32> *out) {
    // The limit caps both the sector numbers and the chain's length. A chain longer than the
    // number of sectors must visit some sector twice, so a loop ends as damage without a visited
    // set.
    quint32 s = start;
    while (s != kEndOfChain) {
      if (s >= limit || s >= quint32(fat.size()) || quint32(out->size()) >= limit)
        return false;
      out->append(s);
      s = fat[s];
    }
    return true;
  }
  bool readChain(const QVector<quint32> &fat, quint32 start, quint32 limit, QByteArray *out, bool emptyOk = false) const {
    out->clear();
    QVector<quint32> chain;
    if (!followChain(fat, start, limit, &chain))
      return false;
    for (quint32 s : chain)
      out->append(sector(s));
    // An empty chain counts as damage unless emptyOk is set, as for a root whose mini stream is
    // empty.
    return emptyOk || !out->isEmpty();
  }

  const QByteArray *m_file = nullptr;
  int m_size = 512;
  bool m_v3 = true;
  // m_cutoff is overwritten from the header by open.
  quint32 m_sectors = 0, m_cutoff = 4096;
  QVector<quint32> m_fat, m_miniFat;
  QByteArray m_mini;
};

// ---------------------------------------------------------------------------
// BIFF8 records

struct Record {
  // A record is a 16-bit type and a 16-bit length, followed by that many bytes; data views into
  // the stream, and next is the offset of the following record.
  quint16 type = 0;
  QByteArrayView data;
  qsizetype next = 0;
};

bool readRecord(const QByteArray &s, qsizetype at, Record *r) {
  if (at < 0 || at + 4 > s.size())
    return false;
  r->type = le16(s.constData() + at);
  const quint16 len = le16(s.constData() + at + 2);
  // len is at most 65535, so this check cannot overflow; a header or body that runs past the
  // stream fails.
  if (at + 4 + len > s.size())
    return false;
  r->data = QByteArrayView(s.constData() + at + 4, len);
  r->next = at + 4 + len;
  return true;
}

enum : quint16 {
  kFormula = 0x0006, kEof = 0x000A, kDateMode = 0x0022, kFilePass = 0x002F, kContinue = 0x003C,
  kBoundSheet = 0x0085, kMulRk = 0x00BD, kRString = 0x00D6, kXf = 0x00E0, kSst = 0x00FC, kLabelSst = 0x00FD,
  kWriteAccess = 0x005C, kNumber = 0x0203, kLabel = 0x0204, kBoolErr = 0x0205, kString = 0x0207, kRk = 0x027E, kFormat = 0x041E,
  kBof = 0x0809,
};

// A record with its continuation records read as one, where a text's
// characters that go on in the next part are preceded there by a byte
// that says whether they take one byte or two.
class Parts {
public:
  void add(QByteArrayView v) { m_parts << v; }
  bool ok() const { return m_ok; }
  bool atEnd() {
    // Spent or empty parts are passed over first, so atEnd is true only when no part has bytes
    // left.
    skipSpent();
    return m_i >= m_parts.size();
  }
  // Reads cross part boundaries freely. Past the last part a read gives 0 and clears ok, so
  // callers check ok() once after a run of reads.
  quint8 u8() {
    skipSpent();
    if (m_i >= m_parts.size()) {
      m_ok = false;
      return 0;
    }
    return quint8(m_parts[m_i][m_at++]);
  }
  quint16 u16() {
    // The low byte is read in its own statement so that the two reads happen in order.
    const quint16 lo = u8();
    return quint16(lo | u8() << 8);
  }
  quint32 u32() {
    const quint32 lo = u16();
    return lo | quint32(u16()) << 16;
  }
  // Plain byte skipping across parts, with no flag bytes, used for the rich-text runs and
  // extension data.
  void skip(quint64 n) {
    while (n && m_ok) {
      skipSpent();
      if (m_i >= m_parts.size()) {
        m_ok = false;
        return;
      }
      const quint64 step = qMin<quint64>(n, quint64(m_parts[m_i].size() - m_at));
      m_at += qsizetype(step);
      n -= step;
    }
  }
  // Takes as many characters as the current part holds (half its bytes when wide). If characters
  // remain, the next part begins with a flag byte whose bit 0 sets the width for the rest.
  // Example: 5 narrow characters with 3 bytes left take those 3; a flag of 1 then reads the last 2
  // characters from 4 bytes.
  QString chars(int count, bool wide) {
    QString out;
    while (count > 0 && m_ok) {
      if (m_i >= m_parts.size()) {
        m_ok = false;
        break;
      }
      const qsizetype left = m_parts[m_i].size() - m_at;
      const qsizetype n = qMin<qsizetype>(count, wide ? left / 2 : left);
      const char *p = m_parts[m_i].data() + m_at;
      for (qsizetype k = 0; k < n; ++k)
        out += wide ? QChar(le16(p + 2 * k)) : QChar(quint8(p[k]));
      m_at += wide ? 2 * n : n;
      count -= int(n);
      if (count > 0) { // the text goes on in the next part, with its own flag byte
        ++m_i;
        m_at = 0;
        if (m_i >= m_parts.size() || m_parts[m_i].isEmpty()) {
          m_ok = false;
          break;
        }
        wide = m_parts[m_i][m_at++] & 1;
      }
    }
    return out;
  }
  // XLUnicodeString: 16-bit count, flags, characters.
  QString unicodeString() {
    const int cch = u16();
    const quint8 flags = u8();
    return chars(cch, flags & 1);
  }
  // XLUnicodeRichExtendedString of the shared strings.
  QString richString() {
    // Flag bit 3 adds a run count (4 bytes per run) and bit 2 a 32-bit extension size. Both are
    // skipped after the characters so the next string starts in the right place.
    const int cch = u16();
    const quint8 flags = u8();
    const quint16 runs = flags & 0x08 ? u16() : 0;
    const quint32 ext = flags & 0x04 ? u32() : 0;
    const QString s = chars(cch, flags & 1);
    skip(quint64(runs) * 4);
    skip(ext);
    return s;
  }

private:
  void skipSpent() {
    while (m_i < m_parts.size() && m_at >= m_parts[m_i].size()) {
      ++m_i;
      m_at = 0;
    }
  }
  QList<QByteArrayView> m_parts;
  qsizetype m_i = 0, m_at = 0;
  bool m_ok = true;
};

// The record at `r` with the continuation records after it.
Parts withContinues(const QByteArray &s, Record *r) {
  // Moves r->next past each CONTINUE record it takes in, so the caller resumes after them; the
  // views stay valid only while s is unchanged.
  Parts p;
  p.add(r->data);
  Record c;
  while (readRecord(s, r->next, &c) && c.type == kContinue) {
    p.add(c.data);
    r->next = c.next;
  }
  return p;
}

Parts single(QByteArrayView v) {
  Parts p;
  p.add(v);
  return p;
}

// Bit 1 marks a signed 30-bit integer in the upper bits; otherwise those bits are the top of a
// double with zeros below. Bit 0 divides by 100. Example: (1234 << 2) | 3 gives 12.34.
double rkValue(quint32 rk) {
  double v;
  if (rk & 2) {
    v = double(qint32(rk) >> 2);
  } else {
    const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return rk & 1 ? v / 100 : v;
}

QString errorText(quint8 code) {
  switch (code) {
  case 0x00: return QStringLiteral("#NULL!");
  case 0x07: return QStringLiteral("#DIV/0!");
  case 0x0F: return QStringLiteral("#VALUE!");
  case 0x17: return QStringLiteral("#REF!");
  case 0x1D: return QStringLiteral("#NAME?");
  case 0x24: return QStringLiteral("#NUM!");
  case 0x2A: return QStringLiteral("#N/A");
  // Codes outside the list show as #N/A as well.
  default: return QStringLiteral("#N/A");
  }
}
} // namespace

TqyXlsReader::Status TqyXlsReader::open(const QByteArray &file) {
  *this = TqyXlsReader();
  Compound cf;
  if (!cf.open(file))
    return Damaged;
  const Compound::Entry *book = nullptr;
  // Only stream entries are checked, in directory order: the first Workbook wins, but an
  // EncryptedPackage or Book found before it decides the result.
  for (const Compound::Entry &e : cf.entries) {
    if (e.type != 2)
      continue;
    if (e.name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0) {
      book = &e;
      break;
    }
    // A password-protected .xlsx is a compound document holding the
    // encrypted package; the 95 programs and earlier wrote a "Book".
    if (e.name == QLatin1String("EncryptedPackage"))
      return Protected;
    if (e.name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0)
      return OldFormat;
  }
  if (!book || !cf.stream(*book, &m_book))
    return Damaged;

  Record r;
  if (!readRecord(m_book, 0, &r) || r.data.size() < 4)
    return Damaged;
  // Any type whose low byte is 0x09, other than the BIFF8 BOF, is an older BOF.
  if ((r.type & 0xFF) == 0x09 && r.type != kBof)
    return OldFormat; // the BOF of the 2.x to 4.x formats
  if (r.type != kBof)
    return Damaged;
  const quint16 version = le16(r.data.data());
  if (version == 0x0500)
    return OldFormat;
  if (version != 0x0600)
    return Damaged;
  QHash<int, QString> formats;
  QVector<int> xfFormats;
  bool calc = false;
  qsizetype at = r.next;
  // Each handled record continues the loop, so only EOF reaches the break after the switch; a
  // stream with no EOF ends as Damaged when the records run out.
  for (;;) {
    if (!readRecord(m_book, at, &r))
      return Damaged;
    at = r.next;
    const QByteArrayView d = r.data;
    switch (r.type) {
    case kEof: break;
    case kFilePass: return Protected;
    case kDateMode:
      if (d.size() >= 2 && le16(d.data()))
        m_dates = TqyWorkbook::DateSystem::Excel1904;
      continue;
    case kFormat: {
      if (d.size() < 2)
        return Damaged;
      Parts p = single(d.sliced(2));
      const QString code = p.unicodeString();
      if (!p.ok())
        return Damaged;
      // A later FORMAT record with the same id replaces the earlier one.
      formats.insert(le16(d.data()), code);
      continue;
    }
    case kWriteAccess: {
      // One spreadsheet program signs its files "Calc" here; it counts its
      // date serials from 1899-12-30 for the days before 1900-03-01 too.
      Parts p = single(d);
      calc = p.unicodeString().trimmed() == QLatin1String("Calc") && p.ok();
      continue;
    }
    case kXf:
      if (d.size() < 4)
        return Damaged;
      // XF records are kept in order, so a cell's XF index is a position in this list; the format
      // id is at offset 2.
      xfFormats << le16(d.data() + 2);
      continue;
    case kBoundSheet: {
      if (d.size() < 8)
        return Damaged;
      // Bytes 0 to 3 give the offset of the sheet's BOF, and byte 5 gives its type; an 8-bit name
      // length and flags follow from byte 6. Worksheets are added to both lists together, so one
      // index means the same sheet in each.
      Parts p = single(d.sliced(6));
      const int cch = p.u8();
      const quint8 flags = p.u8();
      const QString name = p.chars(cch, flags & 1);
      if (!p.ok())
        return Damaged;
      if (quint8(d[5]) == 0) { // worksheets only (not charts or macro sheets)
        m_names << name;
        m_offsets << le32(d.data());
      }
      continue;
    }
    case kSst: {
      // The shared strings may span CONTINUE records, so these are joined and at moves past them.
      // The first count is skipped; the unique count bounds the loop, which also stops when the
      // data runs out.
      Parts p = withContinues(m_book, &r);
      at = r.next;
      p.u32();
      const quint32 unique = p.u32();
      for (quint32 i = 0; i < unique && p.ok() && !p.atEnd(); ++i) {
        const QString s = p.richString();
        if (!p.ok())
          return Damaged;
        m_sst << s;
      }
      if (!p.ok())
        return Damaged;
      continue;
    }
    default: continue;
    }
    break; // end of the workbook globals
  }
  // The Calc counting replaces only the 1900 system; a DATEMODE set to 1904 keeps its place.
  if (calc && m_dates == TqyWorkbook::DateSystem::Excel1900)
    m_dates = TqyWorkbook::DateSystem::Calc1900;
  m_xf.reserve(xfFormats.size());
  for (int f : xfFormats)
    m_xf << (formats.contains(f) ? TqyWorkbook::formatKind(formats.value(f)) : TqyWorkbook::builtinFormatKind(f));
  return Ok;
}

TqyXlsReader::Status TqyXlsReader::readSheet(int index, const CellFn &cell) const {
  // index counts worksheets only, in the order open listed them.
  if (index < 0 || index >= m_offsets.size())
    return Damaged;
  Record r;
  if (!readRecord(m_book, qsizetype(m_offsets[index]), &r) || r.type != kBof)
    return Damaged;
  auto number = [this](quint16 xf, double v) {
    // An XF index beyond the list shows the value as a plain number.
    return TqyWorkbook::numberCellText(v, xf < m_xf.size() ? m_xf[xf] : TqyWorkbook::NumberKind::Number, m_dates);
  };
  int depth = 1; // charts inside a sheet bring their own BOF … EOF
  int pendingRow = -1, pendingCol = -1; // a formula whose text result follows
  qsizetype at = r.next;
  while (depth > 0) {
    if (!readRecord(m_book, at, &r))
      return Damaged;
    at = r.next;
    const QByteArrayView d = r.data;
    // Nested BOF and EOF pairs raise and lower depth; only records at depth 1 belong to this
    // sheet, and the sheet's own EOF ends the loop.
    if (r.type == kBof) {
      ++depth;
      continue;
    }
    if (r.type == kEof) {
      --depth;
      continue;
    }
    if (depth != 1)
      continue;
    const bool isCell = r.type == kLabelSst || r.type == kLabel || r.type == kRString || r.type == kNumber ||
                        r.type == kRk || r.type == kMulRk || r.type == kBoolErr || r.type == kFormula;
    // A formula with a text result must be followed by its STRING record before any other cell.
    if (isCell && pendingRow >= 0)
      return Damaged; // the formula's text result is missing
    if (r.type == kString) {
      if (pendingRow < 0)
        continue;
      Parts p = withContinues(m_book, &r);
      at = r.next;
      const QString text = p.unicodeString();
      if (!p.ok())
        return Damaged;
      if (!cell(pendingRow, pendingCol, text))
        return Stopped;
      pendingRow = pendingCol = -1;
      continue;
    }
    if (!isCell)
      continue;
    if (d.size() < 6)
      return Damaged;
    // Each cell record starts with row, column and XF index; columns past the limit are damage.
    const int row = le16(d.data()), col = le16(d.data() + 2);
    const quint16 xf = le16(d.data() + 4);
    if (col >= TqyWorkbook::kMaxColumns)
      return Damaged;
    QString text;
    switch (r.type) {
    case kLabelSst: {
      if (d.size() < 10)
        return Damaged;
      const quint32 i = le32(d.data() + 6);
      if (i >= quint32(m_sst.size()))
        return Damaged;
      text = m_sst[int(i)];
      break;
    }
    case kLabel:
    case kRString: {
      Parts p = withContinues(m_book, &r);
      at = r.next;
      // Skips row, column and XF, then reads the string; the formatting runs of an RSTRING that
      // follow it are left unread.
      p.skip(6);
      text = p.unicodeString();
      if (!p.ok())
        return Damaged;
      break;
    }
    case kNumber:
      if (d.size() < 14)
        return Damaged;
      text = number(xf, le64Double(d.data() + 6));
      break;
    case kRk:
      if (d.size() < 10)
        return Damaged;
      text = number(xf, rkValue(le32(d.data() + 6)));
      break;
    case kMulRk: {
      // row, first column, (format, RK) per cell, last column
      const qsizetype n = (d.size() - 6) / 6;
      if (d.size() < 12 || (d.size() - 6) % 6 != 0 || le16(d.data() + d.size() - 2) != col + n - 1 ||
          col + n > TqyWorkbook::kMaxColumns)
        return Damaged;
      for (qsizetype k = 0; k < n; ++k) {
        const char *p = d.data() + 4 + 6 * k;
        if (!cell(row, col + int(k), number(le16(p), rkValue(le32(p + 2)))))
          return Stopped;
      }
      continue;
    }
    case kBoolErr:
      if (d.size() < 8)
        return Damaged;
      // A nonzero byte 7 makes byte 6 an error code; otherwise byte 6 is the boolean.
      text = d[7] ? errorText(quint8(d[6])) : (d[6] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
      break;
    case kFormula: {
      if (d.size() < 20)
        return Damaged;
      const char *v = d.data() + 6;
      // The 8-byte result at offset 6 is a double unless its top two bytes are 0xFFFF; in that
      // case byte 0 gives the kind of result and byte 2 its value.
      if (le16(v + 6) != 0xFFFF) {
        text = number(xf, le64Double(v));
        break;
      }
      switch (quint8(v[0])) {
      case 0: // text, in the STRING record that follows
        pendingRow = row;
        pendingCol = col;
        // The callback waits until the STRING record brings the text.
        continue;
      case 1: text = v[2] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); break;
      case 2: text = errorText(quint8(v[2])); break;
      case 3: text.clear(); break;
      default: return Damaged;
      }
      break;
    }
    default: break;
    }
    if (!cell(row, col, text))
      return Stopped;
  }
  // A sheet that ends while a text result is still owed is damage.
  return pendingRow >= 0 ? Damaged : Ok;
}
