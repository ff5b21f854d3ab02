// Takes the pictures of the user guide from the sample firm:
//   brevio-guide-shots <output folder>
// Run it on a display (tools/guide-shots starts one with Xvfb). The program
// starts as a user would on a fresh data folder whose template is the sample
// database, logs in as Admin and saves each window it opens.
#include "TMPonChick.h"
#include "TqyDataSetRegistry.h"
#include "TqyReport.h"
#include "TqyWidgetDialogs.h"
#include "qyShellWindows.h"
#include "qyStartup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

void settle(int ms = 300) {
  // Layouts, deferred sizing and first paints happen in the event loop.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool copyInto(const QString &from, const QString &to) {
  QDir().mkpath(QFileInfo(to).absolutePath());
  return QFile::copy(from, to);
}

bool save(QWidget *w, const QString &dir, const QString &name) {
  settle();
  const bool ok = w->grab().save(QDir(dir).filePath(name));
  std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(name));
  return ok;
}

// The first page of item `mniID` of print menu `menu` as `window` prints it.
bool printFirstPage(QObject *window, int menu, int mniID, const QString &png) {
  TMPonChick::Item item;
  QString err;
  TqyReport r;
  r.addCnFunctions();
  r.setDataSets(&TqyDataSetRegistry::global(), window);
  const bool ok = window && TMPonChick::readItem(menu, mniID, &item, &err) && r.loadFromData(item.file, &err) &&
                  r.prepare(&err) && r.document().pageCount() > 0 && r.document().pageImage(0, 110).save(png);
  std::printf("%s %s %s\n", ok ? "saved" : "FAILED", qPrintable(QFileInfo(png).fileName()), qPrintable(err));
  return ok;
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("brevio"));
  QApplication::setQuitOnLastWindowClosed(false);
  if (argc != 2) {
    std::fprintf(stderr, "usage: brevio-guide-shots <output folder>\n");
    return 2;
  }
  const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(out);

  // A data folder as the first start makes it, with the sample firm as the
  // template of the local database.
  QTemporaryDir tmp;
  const QDir share(TfrmDM::shareRoot());
  const QDir root(tmp.path());
  if (!copyInto(share.filePath("Database/Sample.db"), root.filePath("Database/Brevio.db")) ||
      !copyInto(share.filePath("Database/Links.db"), root.filePath("Database/Links.db")) ||
      !copyInto(share.filePath("brevio.ini.default"), root.filePath("brevio.ini.default"))) {
    std::fprintf(stderr, "brevio-guide-shots: the templates are missing in %s\n", qPrintable(share.path()));
    return 1;
  }
  for (const QString &img : QDir(share.filePath("Images")).entryList(QDir::Files))
    copyInto(share.filePath("Images/" + img), root.filePath("Images/" + img));

  TqyWidgetDialogs dialogs;
  TqyDialogs::install(&dialogs);
  registerAllWindows();
  TqyShell shell;
  QString error;
  if (!qyStartBrevio(&shell, root.path(), 0, &error)) {
    std::fprintf(stderr, "brevio-guide-shots: %s\n", qPrintable(error));
    return 1;
  }
  int failed = 0;
  failed += !save(shell.login.get(), out, "login.png");
  shell.login->btnLoginClick();
  settle(800);
  TfrmMain *main = shell.main.get();
  if (!main->isVisible()) {
    std::fprintf(stderr, "brevio-guide-shots: the login did not open the main window\n");
    return 1;
  }
  main->showNormal();
  main->resize(1280, 800);
  failed += !save(main, out, "main.png");

  const struct {
    const char *entry, *file;
  } shots[] = {{"tbtGoods", "goods.png"}, {"nbiQuote", "quote.png"}, {"nbiPact", "pact.png"},
               {"nbiSeachQuote", "search.png"}};
  for (const auto &s : shots) {
    if (!main->openEntry(QString::fromLatin1(s.entry))) {
      std::printf("skipped %s (the entry is not available)\n", s.file);
      continue;
    }
    settle(600);
    // Documents open on the newest; the guide shows the oldest, which has
    // project items with components. A search shows what it finds.
    if (QWidget *page = main->pgcMain() ? main->pgcMain()->currentWidget() : nullptr)
      for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
        if ((b->text().startsWith(QStringLiteral("末项")) || b->text().startsWith(QStringLiteral("查询"))) &&
            b->isEnabled() && b->isVisible()) {
          b->click();
          settle(400);
          break;
        }
    failed += !save(main, out, QString::fromLatin1(s.file));
    if (qstrcmp(s.entry, "nbiQuote") == 0)
      failed += !printFirstPage(main->pgcMain()->currentWidget(), 5, 1, QDir(out).filePath("print-quote.png"));
  }
  TqyDialogs::install(nullptr);
  return failed ? 1 : 0;
}
