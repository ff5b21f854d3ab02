/*
 * A modal settings dialog with five tabs. The identity tab is filled from the first Apps row of
 * the profile store on the first show; on OK it is written back to Apps and used for the main
 * window's title. The maintenance tab runs template syncs, the client repair and the schema
 * upgrade, each after a confirmation, and appends the outcome to memReport. The three picture tabs
 * show the Imgs columns; a double-click replaces one of them from a file and reloads all three.
 */
#include "TfrmAppSet.h"

#include "TfrmDM.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "TqyTransaction.h"
#include "qySchemaSync.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Literal text of a value for the statement shown before it runs.
QString literal(const QVariant &v, TqyFieldType t) {
  // For display only: null as null, numbers as they are, booleans as true or false, dates quoted
  // as yyyy-MM-dd, and everything else quoted by TqyDialect::quoted.
  if (v.isNull())
    return QStringLiteral("null");
  switch (t) {
  case TqyFieldType::Int:
  case TqyFieldType::Real:
    return v.toString();
  case TqyFieldType::Bool:
    return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  case TqyFieldType::Date:
    return TqyDialect::quoted(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
  default:
    return TqyDialect::quoted(v.toString());
  }
}

QPushButton *button(const QString &caption, QWidget *parent) {
  auto *b = new QPushButton(caption, parent);
  // Not auto-default, so pressing Enter in an edit box of the dialog does not press this button.
  b->setAutoDefault(false);
  b->setMinimumHeight(30);
  return b;
}

// The only column names loadPicture splices into its statements; they equal the object names of
// the three picture labels.
const char *const kPictureColumns[] = {"ImgsLogo", "ImgsLogin", "ImgsAboutUs"};
} // namespace

// The order matters, because a preset button's index looks its name up again when the button is
// clicked.
QStringList TfrmAppSet::presetNames() {
  return {QStringLiteral("Brevio 业务管理系统"), QStringLiteral("Brevio 报价管理系统"),
          QStringLiteral("Brevio 合同管理系统"), QStringLiteral("Brevio 行政办公系统")};
}

TfrmAppSet::TfrmAppSet(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrmAppSet"));
  setWindowTitle(QStringLiteral("程序设置"));
  setModal(true);
  resize(620, 460);
  pgcAppSet = new QTabWidget(this);

  // Identity.
  auto *name = new QWidget;
  auto *form = new QFormLayout;
  edtSoftName = new QLineEdit(name);
  edtSoftName->setObjectName(QStringLiteral("SoftName"));
  cbbSoftSuffix = new QComboBox(name);
  cbbSoftSuffix->setObjectName(QStringLiteral("SoftSuffix"));
  // Editable without insertion: a typed suffix is kept as the edit text but never added to the
  // list.
  cbbSoftSuffix->setEditable(true);
  cbbSoftSuffix->setInsertPolicy(QComboBox::NoInsert);
  cbbSoftSuffix->addItems(
      {QStringLiteral("单机版"), QStringLiteral("网络版"), QStringLiteral("SQL网络版"), QStringLiteral("通用版")});
  edtVersion = new QLineEdit(name);
  edtVersion->setObjectName(QStringLiteral("Version"));
  edtEmitDate = new QLineEdit(name);
  edtEmitDate->setObjectName(QStringLiteral("EmitDate"));
  btnToday = new QPushButton(QStringLiteral("今天"), name);
  btnToday->setAutoDefault(false);
  auto *date = new QHBoxLayout;
  date->addWidget(edtEmitDate, 1);
  date->addWidget(btnToday);
  edtDBVersion = new QLineEdit(name);
  edtDBVersion->setObjectName(QStringLiteral("DBVersion"));
  form->addRow(QStringLiteral("程序名称："), edtSoftName);
  form->addRow(QStringLiteral("程序后缀："), cbbSoftSuffix);
  form->addRow(QStringLiteral("程序版本："), edtVersion);
  form->addRow(QStringLiteral("更新日期："), date);
  form->addRow(QStringLiteral("数据版本："), edtDBVersion);
  auto *presets = new QGridLayout;
  const QStringList names = presetNames();
  for (int i = 0; i < names.size(); ++i) {
    QPushButton *b = button(names[i], name);
    connect(b, &QPushButton::clicked, this, [this, i] { btnPresetClick(i); });
    // Two per row: index i goes to row i/2 and column i%2, so the four presets form a 2×2 grid.
    presets->addWidget(b, i / 2, i % 2);
    btnPresets << b;
  }
  auto *okName = button(QStringLiteral("确定(&O)"), name);
  auto *v = new QVBoxLayout(name);
  v->addLayout(form);
  v->addSpacing(8);
  v->addLayout(presets);
  v->addStretch();
  auto *okRow = new QHBoxLayout;
  okRow->addStretch();
  okRow->addWidget(okName);
  v->addLayout(okRow);
  pgcAppSet->addTab(name, QStringLiteral("程序名称"));

  // Consistency with this build.
  auto *keep = new QWidget;
  auto *kg = new QGridLayout;
  btnDicGrid = button(QStringLiteral("增量DicGrid"), keep);
  btnDicGrids = button(QStringLiteral("增量DicGrids"), keep);
  btnDicAuthority = button(QStringLiteral("同步DicAuthority"), keep);
  btnTips = button(QStringLiteral("增量TIPS"), keep);
  btnSysConfig = button(QStringLiteral("增量SysConfig"), keep);
  btnRepairClient = button(QStringLiteral("修复重复的客户"), keep);
  btnSyncSchema = button(QStringLiteral("同步数据结构"), keep);
  btnSyncSchema->setToolTip(QStringLiteral("按当前版本补充缺少的数据表、字段和索引"));
  const QList<QPushButton *> keepButtons{btnSyncSchema, btnDicGrid,   btnDicGrids,    btnDicAuthority,
                                         btnTips,       btnSysConfig, btnRepairClient};
  // The seven maintenance buttons fill four rows of two, and the last row holds one.
  for (int i = 0; i < keepButtons.size(); ++i)
    kg->addWidget(keepButtons[i], i / 2, i % 2);
  memReport = new QPlainTextEdit(keep);
  memReport->setObjectName(QStringLiteral("memReport"));
  memReport->setReadOnly(true);
  memReport->setPlaceholderText(QStringLiteral("维护操作的结果显示在这里。"));
  auto *okKeep = button(QStringLiteral("确定(&O)"), keep);
  auto *kv = new QVBoxLayout(keep);
  kv->addLayout(kg);
  kv->addWidget(memReport, 1);
  auto *okRow2 = new QHBoxLayout;
  okRow2->addStretch();
  okRow2->addWidget(okKeep);
  kv->addLayout(okRow2);
  pgcAppSet->addTab(keep, QStringLiteral("一致性维护"));

  // Pictures.
  auto picturePage = [this](const QString &caption) {
    auto *page = new QWidget;
    auto *pv = new QVBoxLayout(page);
    auto *img = new QLabel(page);
    img->setAlignment(Qt::AlignCenter);
    img->setMinimumSize(400, 260);
    img->setStyleSheet(QStringLiteral("QLabel { background: #F7FBFF; border: 1px solid #C9D7E8; }"));
    img->setToolTip(QStringLiteral("双击图片选择新的图片文件"));
    img->installEventFilter(this);
    pv->addWidget(img, 1);
    auto *hint = new QLabel(QStringLiteral("双击图片可以更换。"), page);
    hint->setStyleSheet(QStringLiteral("color: #1F4E79;"));
    pv->addWidget(hint);
    pgcAppSet->addTab(page, caption);
    return img;
  };
  // Each call builds one picture tab and returns its label; the dialog filters the label's events
  // to catch double-clicks.
  imgLogo = picturePage(QStringLiteral("Logo"));
  imgLogin = picturePage(QStringLiteral("Login"));
  imgAboutUs = picturePage(QStringLiteral("AboutUs"));
  // The object name is the Imgs column, and eventFilter passes it to imgDblClick as the column to
  // write.
  imgLogo->setObjectName(QStringLiteral("ImgsLogo"));
  imgLogin->setObjectName(QStringLiteral("ImgsLogin"));
  imgAboutUs->setObjectName(QStringLiteral("ImgsAboutUs"));

  auto *lay = new QVBoxLayout(this);
  lay->addWidget(pgcAppSet);

  // The OK buttons on both tabs save the identity fields.
  connect(okName, &QPushButton::clicked, this, &TfrmAppSet::btnOKClick);
  connect(okKeep, &QPushButton::clicked, this, &TfrmAppSet::btnOKClick);
  connect(btnToday, &QPushButton::clicked, this, &TfrmAppSet::btnTodayClick);
  connect(btnSysConfig, &QPushButton::clicked, this, &TfrmAppSet::btnSysConfigClick);
  connect(btnDicAuthority, &QPushButton::clicked, this, &TfrmAppSet::btnDicAuthorityClick);
  connect(btnDicGrid, &QPushButton::clicked, this, &TfrmAppSet::btnDicGridClick);
  connect(btnDicGrids, &QPushButton::clicked, this, &TfrmAppSet::btnDicGridsClick);
  connect(btnTips, &QPushButton::clicked, this, &TfrmAppSet::btnTipsClick);
  connect(btnRepairClient, &QPushButton::clicked, this, &TfrmAppSet::btnRepairClientClick);
  connect(btnSyncSchema, &QPushButton::clicked, this, &TfrmAppSet::btnSyncSchemaClick);
}

void TfrmAppSet::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // FormShow sets m_shown, so a later show keeps whatever the user has typed.
  if (!m_shown)
    FormShow();
}

void TfrmAppSet::FormShow() {
  m_shown = true;
  QString error;
  // Reads the first Apps row by AppsID; with no row the fields keep their contents, and a failed
  // query is shown with qyError.
  const bool ok = TfrmDM::instance()->withProfileStore(
      [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(
                QStringLiteral("select SoftName, SoftSuffix, Version, EmitDate, DBVersion from Apps order by AppsID")))
          return false;
        if (q.next()) {
          edtSoftName->setText(q.value(0).toString());
          cbbSoftSuffix->setEditText(q.value(1).toString());
          edtVersion->setText(q.value(2).toString());
          edtEmitDate->setText(q.value(3).toString());
          edtDBVersion->setText(q.value(4).toString());
        }
        return true;
      },
      &error);
  if (!ok)
    qyError(error);
  // The pictures are loaded even when reading the identity failed.
  showPictures();
}

void TfrmAppSet::showPictures() {
  const QList<QLabel *> labels{imgLogo, imgLogin, imgAboutUs};
  // One row with three columns, in the order of the labels. Bytes that do not decode show a
  // placeholder. An image larger than 560×320 is scaled down keeping its proportions, so 1120×400
  // becomes 560×200. With no Imgs row the labels are left as they are.
  TfrmDM::instance()->withProfileStore([&](QSqlDatabase &db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select ImgsLogo, ImgsLogin, ImgsAboutUs from Imgs order by ImgsID")) || !q.next())
      return false;
    for (int i = 0; i < labels.size(); ++i) {
      QImage img;
      img.loadFromData(q.value(i).toByteArray());
      if (img.isNull()) {
        labels[i]->setPixmap(QPixmap());
        labels[i]->setText(QStringLiteral("（没有图片）"));
      } else {
        labels[i]->setPixmap(
            QPixmap::fromImage(img.width() > 560 || img.height() > 320
                                   ? img.scaled(560, 320, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                   : img));
      }
    }
    return true;
  });
}

bool TfrmAppSet::eventFilter(QObject *o, QEvent *e) {
  if (e->type() == QEvent::MouseButtonDblClick) {
    // Returning true consumes a double-click on a picture label; all other events pass on.
    if (o == imgLogo || o == imgLogin || o == imgAboutUs) {
      imgDblClick(o->objectName());
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

bool TfrmAppSet::imgDblClick(const QString &column) {
  const QString path = TqyDialogs::instance().getOpenFileName(QStringLiteral("选择图片"), QString(),
                                                              QStringLiteral("图片(*.bmp *.png *.jpg *.jpeg)"));
  // A cancelled file dialog gives an empty path and changes nothing.
  if (path.isEmpty())
    return false;
  return loadPicture(column, path);
}

bool TfrmAppSet::loadPicture(const QString &column, const QString &path) {
  // The column must be one of kPictureColumns because it is spliced into the statement.
  bool known = false;
  for (const char *c : kPictureColumns)
    known = known || column == QLatin1String(c);
  if (!known)
    return false;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    qyError(QStringLiteral("无法读取文件：%1").arg(path));
    return false;
  }
  // At most 32 MiB are read, and they must decode as an image; the file's own bytes are stored,
  // not a re-encoded copy.
  const QByteArray bytes = f.read(32 * 1024 * 1024);
  QImage img;
  if (!img.loadFromData(bytes)) {
    qyError(QStringLiteral("不是有效的图片文件：%1").arg(path));
    return false;
  }
  QString error;
  const bool ok = TfrmDM::instance()->withProfileStore(
      [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select ImgsID from Imgs order by ImgsID")))
          return false;
        // The first Imgs row is updated; when there is none, a row holding only this column is
        // inserted.
        const QVariant id = q.next() ? q.value(0) : QVariant();
        // finish ends the select so the same query object can be prepared again.
        q.finish();
        if (id.isNull())
          q.prepare(QStringLiteral("insert into Imgs (%1) values (?)").arg(column));
        else
          q.prepare(QStringLiteral("update Imgs set %1=? where ImgsID=?").arg(column));
        q.addBindValue(bytes);
        if (!id.isNull())
          q.addBindValue(id);
        return q.exec();
      },
      &error);
  if (!ok) {
    qyError(error);
    return false;
  }
  // All three pictures are reloaded from the store after a successful write.
  showPictures();
  return true;
}

// The date is written as yyyyMMdd digits.
void TfrmAppSet::btnTodayClick() { edtEmitDate->setText(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))); }

// value() gives empty text for an index out of range.
void TfrmAppSet::btnPresetClick(int index) { edtSoftName->setText(presetNames().value(index)); }

bool TfrmAppSet::btnOKClick() {
  TfrmDM *dm = TfrmDM::instance();
  const QString name = edtSoftName->text(), suffix = cbbSoftSuffix->currentText(), version = edtVersion->text(),
                date = edtEmitDate->text(), dbVersion = edtDBVersion->text();
  QString error;
  // Every value bound: a version such as "1.0.3" is text like the others.
  const bool ok = dm->withProfileStore(
      [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        // The update has no where clause, so every Apps row gets these values.
        q.prepare(QStringLiteral("update Apps set SoftName=?, SoftSuffix=?, Version=?, EmitDate=?, DBVersion=?"));
        for (const QString &v : {name, suffix, version, date, dbVersion})
          q.addBindValue(v);
        return q.exec();
      },
      &error);
  if (!ok) {
    qyError(error);
    return false;
  }
  // The title is rebuilt, set on the parent's top window and the dialog accepted only after the
  // write succeeded; on an error the dialog stays open.
  dm->AppTitle = TfrmDM::composeTitle(name, suffix, version, date);
  if (parentWidget())
    parentWidget()->window()->setWindowTitle(dm->AppTitle);
  accept();
  return true;
}

void TfrmAppSet::report(const QString &text) {
  // Each entry is prefixed with the time as HH:mm:ss followed by two spaces.
  memReport->appendPlainText(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss  ")) + text);
}

bool TfrmAppSet::btnSysConfigClick() {
  if (!qyAsk(QStringLiteral("系统即将把默认的单机数据库Brevio.db中的账套属性同步到当前账套中，您确定要继续吗？"),
             QStringLiteral("提示")))
    return false;
  QList<QVariantList> rows;
  // A false result from qyRunAction ends the click before anything is changed.
  if (!qyRunAction([&] { rows = qyTemplateRows(QStringLiteral("SysConfig")); }))
    return false;
  // Each row's statement is shown before anything changes; then the table is
  // replaced in one transaction, so it is never left empty.
  const TqyTable *t = TqySchema::business().table(QStringLiteral("SysConfig"));
  // Shows one information box per template row, each with an insert statement built by literal;
  // these statements are never executed.
  for (const QVariantList &row : rows) {
    QStringList values;
    for (int i = 0; i < t->columns.size(); ++i)
      values << literal(row.value(i), t->columns[i].type);
    qyInfo(QStringLiteral("Insert into SysConfig (%1) values(%2)")
               .arg(t->columnNames().join(QLatin1Char(',')), values.join(QLatin1Char(','))));
  }
  // The write reads the template again and replaces the table with bound values in one
  // transaction.
  if (!qyRunAction([] { qyReplaceFromTemplate(QStringLiteral("SysConfig")); }))
    return false;
  // The count is that of the rows shown above.
  report(QStringLiteral("账套属性已与模板数据库一致（%1 项）。").arg(rows.size()));
  qyInfo(QStringLiteral("恭喜您，账套属性同步完成！"));
  return true;
}

bool TfrmAppSet::btnDicAuthorityClick() {
  if (!qyAsk(QStringLiteral("系统即将把默认的单机数据库Brevio.db中的权限同步到当前账套中，您确定要继续吗？"),
             QStringLiteral("提示")))
    return false;
  // Every DicAuthority row is replaced by the template's rows, keys included.
  if (!qyRunAction([] { qyReplaceFromTemplate(QStringLiteral("DicAuthority")); }))
    return false;
  report(QStringLiteral("权限模板已与模板数据库一致。"));
  qyInfo(QStringLiteral("恭喜您，权限同步完成！"));
  return true;
}

// Shared by the three additive syncs. After the confirmation, template rows whose key values the
// table lacks are copied, and the count goes to the report and to an information box.
bool TfrmAppSet::addMissing(const QString &table, const QStringList &keys, const QString &what) {
  if (!qyAsk(QStringLiteral("系统即将把默认的单机数据库Brevio.db中当前账套缺少的%1补充到当前账套中（已有的不会改动），"
                            "您确定要继续吗？")
                 .arg(what),
             QStringLiteral("提示")))
    return false;
  int added = 0;
  if (!qyRunAction([&] { added = qyAddMissingFromTemplate(table, keys); }))
    return false;
  const QString text = QStringLiteral("完成！共补充%1 %2 条。").arg(what).arg(added);
  report(text);
  qyInfo(text);
  return true;
}

bool TfrmAppSet::btnDicGridClick() {
  // DicGrid rows are matched on GridID alone.
  return addMissing(QStringLiteral("DicGrid"), {QStringLiteral("GridID")}, QStringLiteral("网格设置(DicGrid)"));
}

bool TfrmAppSet::btnDicGridsClick() {
  // DicGrids rows are matched on the three columns together: a template row for grid 5, user 系统默认
  // and field Qty is added only if no row has that same triple.
  return addMissing(QStringLiteral("DicGrids"),
                    {QStringLiteral("GridID"), QStringLiteral("GridUser"), QStringLiteral("FieldName")},
                    QStringLiteral("网格字段(DicGrids)"));
}

bool TfrmAppSet::btnTipsClick() {
  // Tips are matched on type and message text together.
  return addMissing(QStringLiteral("DicTips"), {QStringLiteral("TipsType"), QStringLiteral("TipsMsg")},
                    QStringLiteral("提示信息(TIPS)"));
}

// Among client rows flagged 客户 whose code matches LS-OLD-%, rows with the same name, legal person,
// telephone and fax are twins. For each row in code order, every other twin is deleted, so the
// lowest code of each group survives. Example: for LS-OLD-001, -002 and -003 all alike, at 001 the
// count is 3 and two rows are deleted; at 002 the count is 1 and it is skipped.
bool TfrmAppSet::btnRepairClientClick() {
  int removed = 0;
  const bool ok = qyRunTransaction([&] {
    const QString flag = QStringLiteral("客户");
    const QString like = TfrmDM::instance()->dialect().likeOp();
    const QString pattern = QStringLiteral("LS-OLD-%");
    struct Row {
      QString code;
      QVariantList same; // name, legal person, telephone, fax
    };
    QList<Row> rows;
    {
      TqyQuery q;
      q.execOrThrow(QStringLiteral("select ClientCode,ClientName,ClientLegal,ClientTel,ClientFax from TClient "
                                   "where ClientFlag=? and ClientCode %1 ? order by ClientCode")
                        .arg(like),
                    {flag, pattern});
      // A missing value is compared as empty text (never bound as null).
      auto text = [&](int i) { return q.value(i).isNull() ? QStringLiteral("") : q.value(i).toString(); };
      while (q.next())
        rows.append({q.value(0).toString(), {text(1), text(2), text(3), text(4)}});
    }
    // An empty field and a missing one count as the same.
    const QString twins =
        QStringLiteral("ClientFlag=? and coalesce(ClientName,'')=? and coalesce(ClientLegal,'')=? "
                       "and coalesce(ClientTel,'')=? and coalesce(ClientFax,'')=? and ClientCode %1 ?")
            .arg(like);
    for (const Row &r : rows) {
      QVariantList params{flag};
      params += r.same;
      params << pattern;
      // The count includes the row itself, so 1 or less means no twin remains.
      if (qyScalar(QStringLiteral("select count(*) from TClient where ") + twins, params).toInt() <= 1)
        continue; // no twin left (or this row was removed as one)
      TqyQuery del;
      params << r.code;
      del.execOrThrow(QStringLiteral("delete from TClient where ") + twins + QStringLiteral(" and ClientCode<>?"),
                      params);
      // The removed rows are summed over all groups for the report.
      removed += del.numRowsAffected();
    }
  });
  if (!ok)
    return false;
  report(QStringLiteral("修复重复的客户：删除 %1 个重复的客户。").arg(removed));
  qyInfo(QStringLiteral("完成！"));
  return true;
}

bool TfrmAppSet::btnSyncSchemaClick() {
  if (!qyAsk(QStringLiteral(
                 "系统即将按当前版本的数据结构为当前账套补充缺少的数据表、字段和索引（不会删除或修改任何已有数据），"
                 "您确定要继续吗？"),
             QStringLiteral("提示")))
    return false;
  QStringList added;
  // A wait cursor is shown while the upgrade runs and is restored after qyRunAction returns.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The structure and the reference rows of the tables it adds, together.
  const bool ok = qyRunAction([&] { qyUpgradeDatabase(&added); });
  QApplication::restoreOverrideCursor();
  if (!ok)
    return false;
  // Each added table or Table.Column appears on a line of its own.
  const QString text = added.isEmpty() ? QStringLiteral("数据结构已是最新，无需补充。")
                                       : QStringLiteral("数据结构同步完成，已补充：\n") + added.join(QLatin1Char('\n'));
  report(text);
  qyInfo(text);
  return true;
}
