/*
 * Shows a caption, a message and a table of rows, and writes the same headers and rows to a CSV
 * file. qyShowList picks its form by the dialog seam. With TqyWidgetDialogs it builds a modal
 * table window whose save button goes through saveFromWindow, which asks for a path and calls
 * qySaveList. With any other seam the whole list becomes the text of one message box. qySaveList
 * builds the whole file in memory before it writes anything.
 */
#include "qyListDialog.h"

#include "TqyCsv.h"
#include "TqyWidgetDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

bool qySaveList(const QString &path, const QStringList &headers, const QList<QStringList> &rows, QString *error) {
  // Each cell passes through TqyCsv::field, the cells are joined by commas and the line ends with
  // CRLF; a row with no cells gives an empty line.
  auto line = [](const QStringList &cells) {
    QStringList r;
    for (const QString &c : cells)
      r << TqyCsv::field(c);
    return r.join(QLatin1Char(',')) + QStringLiteral("\r\n");
  };
  // The U+FEFF character becomes the UTF-8 byte-order mark once the text is encoded, so it stands
  // only before the header line; with no rows the file holds the header alone.
  QString all = QString(QChar(0xFEFF)) + line(headers);
  for (const QStringList &r : rows)
    all += line(r);
  // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed write
  // leaves any earlier file as it was.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(all.toUtf8()) < 0 || !f.commit()) {
    if (error)
      *error = f.errorString();
    return false;
  }
  return true;
}

namespace {
void saveFromWindow(const QString &caption, const QStringList &headers, const QList<QStringList> &rows) {
  TqyDialogs &d = TqyDialogs::instance();
  QString filter = QStringLiteral("CSV 文件(*.csv)");
  QString path = d.getSaveFileNameAndFilter(QStringLiteral("保存列表"), caption + QStringLiteral(".csv"), filter, &filter);
  if (path.isEmpty())
    return;
  // Only a name without a suffix gets ".csv"; that makes it a different file from the one picked,
  // so replacing an existing file of that name is asked about here.
  if (QFileInfo(path).suffix().isEmpty()) {
    path += QStringLiteral(".csv");
    if (QFileInfo::exists(path) && !d.ask(QStringLiteral("文件“%1”已经存在，要替换它吗？").arg(path)))
      return;
  }
  QString error;
  if (!qySaveList(path, headers, rows, &error))
    d.showError(QStringLiteral("无法保存“%1”：%2").arg(path, error));
  else
    d.showInfo(QStringLiteral("列表已保存到“%1”。").arg(path));
}
} // namespace

void qyShowList(const QString &caption, const QString &text, const QStringList &headers,
                const QList<QStringList> &rows) {
  if (!dynamic_cast<TqyWidgetDialogs *>(&TqyDialogs::instance())) {
    // The fallback text is the message, then the tab-joined headers, then one line per row.
    QStringList lines{text, headers.join(QLatin1Char('\t'))};
    for (const QStringList &r : rows)
      lines << r.join(QLatin1Char('\t'));
    TqyDialogs::instance().message(TqyDialogs::Information, caption, lines.join(QLatin1Char('\n')), TqyDialogs::Ok,
                                   TqyDialogs::AnswerOk);
    return;
  }
  QWidget *parent = QApplication::activeModalWidget();
  // The open modal window is the parent if there is one, else the active window.
  QDialog dlg(parent ? parent : QApplication::activeWindow());
  dlg.setWindowTitle(caption);
  auto *lay = new QVBoxLayout(&dlg);
  auto *label = new QLabel(text, &dlg);
  label->setWordWrap(true);
  lay->addWidget(label);
  auto *table = new QTableWidget(int(rows.size()), int(headers.size()), &dlg);
  table->setHorizontalHeaderLabels(headers);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < headers.size(); ++c)
      table->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));
  table->resizeColumnsToContents();
  lay->addWidget(table, 1);
  auto *buttons = new QDialogButtonBox(&dlg);
  QPushButton *save = buttons->addButton(QStringLiteral("保存..."), QDialogButtonBox::ActionRole);
  QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
  close->setDefault(true);
  lay->addWidget(buttons);
  QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::reject);
  // Capturing by reference holds because exec blocks until the dialog closes, while the arguments
  // are still alive.
  QObject::connect(save, &QPushButton::clicked, &dlg, [&] { saveFromWindow(caption, headers, rows); });
  dlg.resize(560, 420);
  dlg.exec();
}
