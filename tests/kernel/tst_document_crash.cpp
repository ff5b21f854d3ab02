// Documents survive a process killed at any moment, and many desks saving
// at once, on the engine of this run.
//
// The test starts copies of itself as child processes (--child) that save
// documents of one header and 50 lines, some with components, through the
// document model, deleting older ones as they go. `crashAnywhere` kills a child
// with SIGKILL at a random moment, again and again (BREVIO_CRASH_ROUNDS,
// 200 by default), and checks the database after each kill: no header
// without its lines or with some of them, no line without its header or
// parent, no code twice, and a SQLite file that passes its integrity check.
// `manyDesks` lets 8 children save 200 documents each at the same time with
// the code each showed when it began: every code distinct, every document
// whole, no error, and the renumbering retries counted and printed.
#include "TfrmDM.h"
#include "TqyQuery.h"
#include "TqyQuoteDoc.h"
#include "TqyRecNo.h"
#include "TqyTestDb.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>
#include <QtTest>
#include <csignal>

namespace {
constexpr int kItems = 50;

// Opens the database a child works on: the test's SQLite file in `root`, or
// the server database named `pgName`.
bool openChildDatabase(TfrmDM &dm, const QString &pgName, QString *error) {
  if (pgName.isEmpty())
    return dm.openSqlite(QStringLiteral("test.db"), error);
  return dm.openPostgres(QStringLiteral("%1:%2").arg(TqyTestDb::pgHost()).arg(TqyTestDb::pgPort()), pgName,
                         TqyTestDb::pgUser(), TqyTestDb::pgPassword(), error);
}

// One document: `lines` items, every fifth with three components. The code
// is the one shown when the document was begun, unless another desk stored
// it meanwhile.
QString saveOne(TqyQuoteDoc &d, TqyRecNo &rec, int lines, int n) {
  const QString shown = rec.GetNewBillCodeByID(2);
  d.newDoc(shown);
  for (int i = 0; i < lines; ++i) {
    d.item(QStringLiteral("项目%1-%2").arg(n).arg(i), i);
    if (i % 5 == 0)
      for (int k = 0; k < 3; ++k)
        d.part(QStringLiteral("构件%1").arg(k));
  }
  return rec.saveWithNewCode([&](int attempt) { return attempt == 0 ? shown : rec.GetNewBillCodeByID(2); },
                             [&](const QString &code) { d.doc.save(code); });
}

// The child: `mode` "crash" saves until killed; "desk" saves `count`
// documents of 10 lines and reports its retries and errors.
int childMain(const QStringList &args) {
  const QString mode = args.value(2), root = args.value(3), pgName = args.value(4);
  const int count = args.value(5).toInt();
  QTextStream out(stdout);
  TfrmDM dm(root);
  QString err;
  if (!openChildDatabase(dm, pgName, &err)) {
    out << "error " << err << Qt::endl;
    return 1;
  }
  dm.op.BusinessDate = QDateTime(QDate(2026, 5, 20), QTime(9, 0));
  TqyQuoteDoc d(QStringLiteral("select * from TQuo where 1=0"));
  TqyRecNo rec;
  rec.ADate = dm.op.BusinessDate;
  out << "ready" << Qt::endl;
  int errors = 0;
  QStringList saved;
  if (mode == QLatin1String("crash")) {
    // The file stays small: earlier rounds' documents are deleted, all but
    // the newest ten, each with its lines in one transaction (which a kill
    // may interrupt as well).
    TqyDataSet old;
    old.open(QStringLiteral("select QuoACode from TQuo order by QuoID desc"));
    for (int i = old.recordCount() - 1; i >= 10; --i)
      d.doc.deleteDocument(old.value(i, QStringLiteral("QuoACode")));
  }
  for (int n = 0; mode == QLatin1String("crash") || n < count; ++n) {
    try {
      saved << saveOne(d, rec, mode == QLatin1String("crash") ? kItems : 10, n);
      if (mode == QLatin1String("crash") && saved.size() > 3)
        d.doc.deleteDocument(saved.takeFirst());
    } catch (const TqyDbError &e) {
      ++errors;
      out << "error [" << e.code() << "] " << e.text() << Qt::endl;
      d.list.cancel();
      d.list.cancelUpdates();
      d.doc.cancelLines();
    }
  }
  out << "retries " << rec.retries() << " errors " << errors << Qt::endl;
  return errors == 0 ? 0 : 2;
}
} // namespace

class TestDocumentCrash : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  QStringList childArgs(const QString &mode, int count = 0) const {
    return {QStringLiteral("--child"), mode, db->root(), db->isPostgres() ? db->pgDatabase() : QString(),
            QString::number(count)};
  }
  // Every document whole, every line under its header and parent, no code
  // twice; the SQLite file passes its integrity check. Empty when all hold.
  static QString brokenRules(int itemsPerDocument) {
    const QList<QPair<const char *, QString>> rules{
        {"header without lines",
         "select count(*) from TQuo q where not exists (select 1 from TQuos s where s.QuosACode=q.QuoACode)"},
        {"document with some of its items",
         QStringLiteral("select count(*) from (select QuosACode from TQuos where ItemID=0 group by QuosACode "
                        "having count(*)<>%1) x")
             .arg(itemsPerDocument)},
        {"line without header",
         "select count(*) from TQuos s where not exists (select 1 from TQuo q where q.QuoACode=s.QuosACode)"},
        {"component without its item",
         "select count(*) from TQuos c where c.ItemID>0 and not exists (select 1 from TQuos p "
         "where p.QuosItemID=c.ItemID and p.ItemID=0 and p.QuosACode=c.QuosACode)"},
        {"code twice", "select count(*) from (select QuoACode from TQuo group by QuoACode having count(*)>1) x"},
    };
    QStringList broken;
    for (const auto &r : rules) {
      const int n = qyScalar(r.second).toInt();
      if (n)
        broken << QStringLiteral("%1: %2").arg(QLatin1String(r.first)).arg(n);
    }
    if (frmDM->DBKind == TqyDialect::SQLite) {
      const QString check = qyScalar(QStringLiteral("pragma integrity_check")).toString();
      if (check != QLatin1String("ok"))
        broken << QStringLiteral("integrity check: ") + check;
    }
    return broken.join(QStringLiteral("; "));
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  void crashAnywhere() {
    const int rounds = qEnvironmentVariableIntValue("BREVIO_CRASH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("BREVIO_CRASH_ROUNDS")
                           : 200;
    auto *rng = QRandomGenerator::global();
    for (int round = 0; round < rounds; ++round) {
      QProcess child;
      child.start(QCoreApplication::applicationFilePath(), childArgs(QStringLiteral("crash")));
      QVERIFY(child.waitForStarted());
      QVERIFY2(child.waitForReadyRead(30000), "the child did not start");
      const QByteArray first = child.readLine();
      QVERIFY2(first.startsWith("ready"), first.constData());
      // Somewhere within the first few saves.
      QThread::msleep(rng->bounded(5, 400));
      ::kill(pid_t(child.processId()), SIGKILL);
      QVERIFY(child.waitForFinished(10000));
      const QByteArray said = child.readAll();
      QVERIFY2(!said.contains("error"), said.constData());
      const QString broken = brokenRules(kItems);
      QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(broken)));
    }
    const int docs = qyScalar(QStringLiteral("select count(*) from TQuo")).toInt();
    qInfo("%s: %d kills, %d documents stored and whole", qPrintable(db->engine()), rounds, docs);
    QVERIFY(docs > 0);
  }

  void manyDesks() {
    constexpr int desks = 8, perDesk = 200;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < desks; ++i) {
      children.push_back(std::make_unique<QProcess>());
      children.back()->setProcessChannelMode(QProcess::MergedChannels);
      children.back()->start(QCoreApplication::applicationFilePath(), childArgs(QStringLiteral("desk"), perDesk));
    }
    int retries = 0;
    for (auto &c : children) {
      QVERIFY(c->waitForFinished(600000));
      const QString said = QString::fromUtf8(c->readAll());
      QVERIFY2(c->exitCode() == 0, qPrintable(said));
      const QString last = said.trimmed().section(QLatin1Char('\n'), -1);
      QVERIFY2(last.startsWith(QLatin1String("retries ")), qPrintable(said));
      retries += last.section(QLatin1Char(' '), 1, 1).toInt();
    }
    QCOMPARE(qyScalar(QStringLiteral("select count(distinct QuoACode) from TQuo")).toInt(), desks * perDesk);
    const QString broken = brokenRules(10);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
    qInfo("%s: %d desks saved %d documents each; %d codes taken by another desk and numbered again",
          qPrintable(db->engine()), desks, perDesk, retries);
  }
};

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.value(1) == QLatin1String("--child"))
    return childMain(args);
  TestDocumentCrash t;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&t, argc, argv);
}

#include "tst_document_crash.moc"
