/*
 * Runs a window's print menu. fillMenu turns the DicPrint/DicPrints rows of one print menu number
 * into actions. Each action's trigger goes to mniPrintClick, which re-reads its row, applies the
 * secret check and passes the template to previewItem. previewItem loads and prepares a TqyReport
 * against the registered data sets, with the owning window's data sets first and the
 * Chinese-capital functions answered through registerFunctions. The resulting preview is held in a
 * QPointer.
 */
#include "TMPonChick.h"

#include "qyReportParameters.h"

#include "TfrmDM.h"
#include "TfrmPreview.h"
#include "TqyDataSetRegistry.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "TqyReport.h"
#include "qyAuthority.h"
#include "qyReportFunctions.h"

#include <QAction>
#include <QMenu>
#include <QSet>

// The window is the QObject parent, so this object is deleted together with it.
TMPonChick::TMPonChick(QObject *window, int pmIndex) : QObject(window), PMIndex(pmIndex), m_window(window) {}

TfrmPreview *TMPonChick::lastPreview() const { return m_lastPreview.data(); }

bool TMPonChick::fillMenu(QMenu *pm, int printID, QString *error) {
  pm->clear();
  TqyQuery q;
  if (!q.exec(QStringLiteral("select * from DicPrint,DicPrints where DicPrint.PrintID=DicPrints.PrintID and "
                             "DicPrint.PrintID=? order by DicPrints.mniID"),
              {printID})) {
    *error = q.lastError();
    return false;
  }
  QList<QAction *> automatic;
  bool autoKeys = false;
  while (q.next()) {
    QString caption = q.value(QStringLiteral("mniCaption")).toString();
    const QString key = q.value(QStringLiteral("mniHotkey")).toString().trimmed();
    if (!key.isEmpty())
      caption += QStringLiteral(" &") + key;
    // Read on every row, so the HotKey value of the last row read decides whether automatic
    // accelerators are assigned.
    autoKeys = q.value(QStringLiteral("HotKey")).toInt() != 0;
    QAction *a = pm->addAction(caption);
    a->setObjectName(QStringLiteral("mni%1").arg(q.value(QStringLiteral("mniID")).toInt()));
    if (key.isEmpty())
      automatic << a;
  }
  if (autoKeys) {
    // Automatic accelerators: each item without one gets the first letter or
    // digit of its caption that no other item uses yet.
    QSet<QChar> used;
    // First collects the accelerators already fixed by mniHotkey; only the character after the
    // first & of each text counts.
    for (QAction *a : pm->actions()) {
      const int amp = int(a->text().indexOf(QLatin1Char('&')));
      if (amp >= 0 && amp + 1 < a->text().size())
        used.insert(a->text()[amp + 1].toUpper());
    }
    for (QAction *a : automatic) {
      const QString t = a->text();
      for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i].toUpper();
        // Only ASCII letters and digits qualify, so a caption such as 销售单2 gets its & before the
        // 2. An item with no free candidate is left without an accelerator.
        if (c.unicode() < 128 && c.isLetterOrNumber() && !used.contains(c)) {
          used.insert(c);
          a->setText(t.left(i) + QLatin1Char('&') + t.mid(i));
          break;
        }
      }
    }
  }
  return true;
}

void TMPonChick::qyPMCreate(QMenu *pm, QObject *sender) {
  Q_UNUSED(sender)
  if (!pm)
    return;
  QString error;
  if (!fillMenu(pm, PMIndex, &error)) {
    qyError(error);
    return;
  }
  for (QAction *a : pm->actions())
    connect(a, &QAction::triggered, this, [this, a] { mniPrintClick(a); });
}

bool TMPonChick::readItem(int printID, int mniID, Item *item, QString *error) {
  TqyQuery q;
  if (!q.exec(QStringLiteral("select * from DicPrints where PrintID=? and MniID=?"), {printID, mniID})) {
    *error = q.lastError();
    return false;
  }
  if (!q.next()) {
    *error = QStringLiteral("打印菜单 %1 中没有第 %2 项报表，可能已被删除。").arg(printID).arg(mniID);
    return false;
  }
  item->printID = printID;
  item->mniID = mniID;
  item->caption = q.value(QStringLiteral("mniCaption")).toString();
  item->hotkey = q.value(QStringLiteral("mniHotkey")).toString();
  item->fileName = q.value(QStringLiteral("mniFr3Name")).toString();
  item->file = q.value(QStringLiteral("mniFr3file")).toByteArray();
  item->secret = q.value(QStringLiteral("mniSecret")).toBool();
  return true;
}

bool TMPonChick::secretRefused(const Item &item) {
  if (!item.secret)
    return false;
  bool denied = true;
  if (!qyRunAction([&] { denied = qyCheckAuthority(QStringLiteral("S01M06A03"), false); }))
    return true; // a database error was shown
  if (denied)
    qyInfo(secretMessage());
  return denied;
}

void TMPonChick::registerFunctions(TqyReport &r) {
  for (const TqyReportFunction &f : qyCnFunctions())
    r.addFunction(f.declaration, f.category, f.description);
  // The report can outlive this object inside the preview, so the handler holds a QPointer and
  // returns an error once this object is gone.
  QPointer<TMPonChick> self(this);
  r.setUserFunctionHandler([self](const QString &name, const QVariantList &args, QVariant *result, QString *error) {
    if (!self) {
      *error = QStringLiteral("打印菜单已关闭");
      return false;
    }
    bool known = false;
    QString err;
    // This call only classifies the name: an unknown name or a call error becomes the handler's
    // error, and the value itself comes from AfrxReporUserFunction. Only the first argument is
    // used; with no arguments, args.value(0) is an invalid QVariant.
    qyCallCnFunction(name, args.value(0), &known, &err);
    if (!known || !err.isEmpty()) {
      *error = known ? err : QStringLiteral("未知的函数“%1”").arg(name);
      return false;
    }
    *result = self->AfrxReporUserFunction(name, args);
    return true;
  });
}

QVariant TMPonChick::AfrxReporUserFunction(const QString &MethodName, const QVariantList &Params) {
  for (const TqyReportFunction &f : qyCnFunctions())
    if (MethodName.compare(f.name, Qt::CaseInsensitive) == 0) {
      bool known = false;
      QString error;
      return qyCallCnFunction(f.name, Params.value(0), &known, &error);
    }
  return QVariant();
}

TfrmPreview *TMPonChick::previewItem(const Item &item, QObject *window, TMPonChick *functions) {
  // The report is owned here until it is moved into the preview; each early return destroys it.
  auto report = std::make_unique<TqyReport>();
  if (functions)
    functions->registerFunctions(*report);
  report->setDataSets(&TqyDataSetRegistry::global(), window);
  if (TfrmDM::instance())
    report->setBaseDir(TfrmDM::instance()->dataRoot()); // relative picture paths
  QString error;
  if (!report->loadFromData(item.file, &error)) {
    qyError(QStringLiteral("报表“%1”无法打开：\n%2").arg(item.caption, error));
    return nullptr;
  }
  if (!qyAskReportParameters(report.get(), qobject_cast<QWidget *>(window)))
    return nullptr; // cancelled on the report's dialog page
  if (!report->prepare(&error)) {
    qyError(QStringLiteral("报表“%1”无法打开：\n%2").arg(item.caption, error));
    return nullptr;
  }
  auto *w = new TfrmPreview(std::move(report), item.caption);
  w->show();
  return w;
}

void TMPonChick::mniPrintClick(QAction *item) {
  if (!item)
    return;
  const QString name = item->objectName();
  bool ok = false;
  // Only object names of the form mni followed by a number run, e.g. mni12 gives 12; any other
  // name returns without a message.
  const int mniID = name.startsWith(QLatin1String("mni")) ? name.mid(3).toInt(&ok) : 0;
  if (!ok)
    return;
  Item it;
  QString error;
  // The row is read again at click time, so template changes saved after the menu was built take
  // effect.
  if (!readItem(PMIndex, mniID, &it, &error)) {
    qyError(error);
    return;
  }
  if (secretRefused(it))
    return;
  // A failed preview stores nullptr, and the QPointer also clears itself once the preview is
  // deleted.
  m_lastPreview = previewItem(it, m_window, this);
}
