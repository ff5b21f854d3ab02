/*
 * A database console with three panes. On the left are the tables (those of DicGrid first, then
 * the schema's others) and the fields of the current one. In the middle are a statement editor
 * with keyword buttons and a result grid. On the right is a library of saved statements from
 * TStatement, edited through a binder. btnRunClick runs the typed statement in a transaction of
 * its own: it reads at most MaxResultRows rows of a select, otherwise reports the rows affected,
 * and rolls back on any error. The library switches between SetDefault (browsing, binder
 * read-only) and SetEdit (after new, edit or copy); m_editing also decides whether double-clicking
 * the reference text copies it into the editor.
 */
#include "TfrmSqlMng.h"

#include "TfrmDM.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "TqySchema.h"
#include "TqyTransaction.h"
#include "qyFillDataSet.h"
#include "qyGrid.h"
#include "qyToolButtons.h"

#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The caption goes on the button and the text is inserted; they can differ, as "Update" inserts
// "UpDate ".
struct Keyword {
  const char *caption, *text;
};
// Most texts end in a space so the next word does not run on; "<>", "%", "(", ")", "#", "+" and
// "-" insert no space.
const Keyword kKeywords[] = {
    {"Select", "Select "},
    {"Insert Into", "Insert Into "},
    {"Update", "UpDate "},
    {"Delete", "Delete "},
    {"Count", "Count "},
    {"From", "From "},
    {"And", "And "},
    {"Or", "Or "},
    {"Like", "Like "},
    {"Where", "Where "},
    {"=", "= "},
    {">", "> "},
    {"<", "< "},
    {"<>", "<>"},
    {">=", ">= "},
    {"<=", "<= "},
    {"%", "%"},
    {"*", "* "},
    {"(", "("},
    {")", ")"},
    {"Group By", "Group By "},
    {"Order By", "Order By "},
    {"desc", "Desc "},
    {"Left Join", "Left Join "},
    {"Right Join", "Right Join "},
    {"Inner Join", "Inner Join "},
    {"Full Join", "Full Join "},
    {"#", "#"},
    {"+", "+"},
    {"-", "-"},
    {"Set", "Set "},
};

// Shown together with the database error whenever a run fails.
const char *const kNoResult = "当前语句(Update/Inser into)无需返回结果或语句执行有误，请自行核实。";

QLabel *areaCaption(const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setStyleSheet(QStringLiteral("QLabel { color: #1F4E79; font-weight: bold; padding: 2px 0; }"));
  return l;
}

// A caption above a widget, as one piece of a splitter.
QWidget *captioned(const QString &caption, QWidget *body, QWidget *parent, QWidget *extra = nullptr) {
  auto *w = new QWidget(parent);
  auto *v = new QVBoxLayout(w);
  v->setContentsMargins(4, 2, 4, 2);
  v->setSpacing(2);
  v->addWidget(areaCaption(caption, w));
  body->setParent(w);
  v->addWidget(body, 1);
  if (extra) {
    extra->setParent(w);
    v->addWidget(extra);
  }
  return w;
}

// Statements that open or end a transaction: each run is a transaction of
// its own, so the program keeps these to itself.
bool isTransactionControl(const QString &sql) {
  // Compiled once. It is anchored at the start after whitespace and needs a word boundary, so "
  // COMMIT" matches while "ending" does not.
  static const QRegularExpression re(
      QStringLiteral("^\\s*(begin|commit|rollback|end|savepoint|release|start\\s+transaction|abort)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return re.match(sql).hasMatch();
}
} // namespace

TfrmSqlMng::TfrmSqlMng(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TfrmSqlMng"));
  setWindowTitle(QStringLiteral("数据库后台"));
  cdsTables = new TqyDataSet(QStringLiteral("表格明细表"), this);
  cdsFields = new TqyDataSet(QStringLiteral("字段明细表"), this);
  cdsResult = new TqyDataSet(QStringLiteral("查询结果"), this);
  cdsStatement = new TqyDataSet(QStringLiteral("查询语句示例"), this);
  // Only this data set gets a table name; it is the one data set the window edits and stores.
  cdsStatement->setTableName(QStringLiteral("TStatement"));
  m_binder = new TqyBinder(cdsStatement, this);

  QHBoxLayout *bar = nullptr;
  // qyToolWindow returns the main layout and hands back the tool bar through the pointer.
  QVBoxLayout *main = qyToolWindow(this, &bar);
  btnRun = qyToolButton(bar, QStringLiteral("运行 &R"), QStyle::SP_MediaPlay);
  btnClear = qyToolButton(bar, QStringLiteral("清空 &L"), QStyle::SP_DialogResetButton);
  btnNew = qyToolButton(bar, QStringLiteral("新建 &N"), QStyle::SP_FileIcon);
  btnEdit = qyToolButton(bar, QStringLiteral("编辑 &E"), QStyle::SP_FileDialogDetailedView);
  btnCopy = qyToolButton(bar, QStringLiteral("复制 &C"), QStyle::SP_FileDialogNewFolder);
  btnDelete = qyToolButton(bar, QStringLiteral("删除 &D"), QStyle::SP_TrashIcon);
  btnSave = qyToolButton(bar, QStringLiteral("保存 &S"), QStyle::SP_DialogSaveButton);
  btnClose = qyToolButton(bar, QStringLiteral("关闭 &C"), QStyle::SP_DialogCloseButton);
  bar->addStretch();
  auto *warning = new QLabel(QStringLiteral("【修改后台是极其危险的操作，请慎重！】"), this);
  warning->setStyleSheet(QStringLiteral("QLabel { color: #C00000; font-weight: bold; }"));
  bar->addWidget(warning);

  auto *split = new QSplitter(Qt::Horizontal, this);
  // Left: tables and their fields.
  auto *left = new QSplitter(Qt::Vertical, split);
  // Created without a parent; captioned reparents it into its pane.
  dbgTables = new TqyDBGrid;
  dbgTables->setObjectName(QStringLiteral("dbgTables"));
  dbgTables->setDataSet(cdsTables);
  qyDrawDBGridEh(dbgTables, -1);
  dbgTables->setRowSelect(true);
  dbgTables->addColumn(QStringLiteral("ShowText"), QStringLiteral("表名"), 100);
  dbgTables->addColumn(QStringLiteral("FormName"), QStringLiteral("窗体名"), 90);
  dbgTables->addColumn(QStringLiteral("TableName"), QStringLiteral("表格名"), 90);
  left->addWidget(captioned(QStringLiteral("【表格明细表】"), dbgTables, left));
  dbgFields = new TqyDBGrid;
  dbgFields->setObjectName(QStringLiteral("dbgFields"));
  dbgFields->setDataSet(cdsFields);
  qyDrawDBGridEh(dbgFields, -1);
  dbgFields->setRowSelect(true);
  dbgFields->addColumn(QStringLiteral("FieldName"), QStringLiteral("字段名"), 150);
  dbgFields->addColumn(QStringLiteral("FieldType"), QStringLiteral("类型"), 70);
  left->addWidget(captioned(QStringLiteral("【字段明细表】"), dbgFields, left));

  // Middle: the statement, the keywords and the result.
  auto *middle = new QSplitter(Qt::Vertical, split);
  memSql = new QPlainTextEdit;
  memSql->setObjectName(QStringLiteral("memSql"));
  memSql->setPlaceholderText(QStringLiteral("在此输入要执行的语句，按“运行 &R”执行。"));
  auto *keys = new QWidget;
  auto *kg = new QGridLayout(keys);
  kg->setContentsMargins(0, 2, 0, 0);
  kg->setSpacing(3);
  int k = 0;
  for (const Keyword &kw : kKeywords) {
    auto *b = new QPushButton(QString::fromUtf8(kw.caption), keys);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus); // the cursor stays in the statement
    // At least the caption's text width plus 14 px.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 14);
    const QString text = QString::fromUtf8(kw.text);
    // The text is captured by value, so each button inserts its own keyword.
    connect(b, &QPushButton::clicked, this, [this, text] { insertText(text); });
    // Seven buttons per row: index 30 lands at row 4, column 2, so the 31 entries fill four rows
    // and three buttons of a fifth.
    kg->addWidget(b, k / 7, k % 7);
    keywordButtons << b;
    ++k;
  }
  middle->addWidget(captioned(QStringLiteral("【待执行查询语句】"), memSql, middle, keys));
  dbgResult = new TqyDBGrid;
  dbgResult->setObjectName(QStringLiteral("dbgResult"));
  dbgResult->setDataSet(cdsResult);
  qyDrawDBGridEh(dbgResult, -1);
  lblResult = new QLabel;
  lblResult->setObjectName(QStringLiteral("lblResult"));
  middle->addWidget(captioned(QStringLiteral("【执行结果】"), dbgResult, middle, lblResult));
  middle->setStretchFactor(1, 1);
  middle->setSizes({300, 350});

  // Right: the reference statements.
  auto *right = new QSplitter(Qt::Vertical, split);
  dbgStatement = new TqyDBGrid;
  dbgStatement->setObjectName(QStringLiteral("dbgStatement"));
  dbgStatement->setDataSet(cdsStatement);
  qyDrawDBGridEh(dbgStatement, -1);
  dbgStatement->setRowSelect(true);
  dbgStatement->addColumn(QStringLiteral("SmID"), QStringLiteral("语句ID"), 60);
  dbgStatement->addColumn(QStringLiteral("SmTitle"), QStringLiteral("语句标题"), 200);
  dbgStatement->horizontalHeader()->setStretchLastSection(true);
  auto *detail = new QWidget;
  auto *form = new QFormLayout(detail);
  form->setContentsMargins(0, 0, 0, 0);
  edtTitle = new QLineEdit(detail);
  edtTitle->setObjectName(QStringLiteral("SmTitle"));
  form->addRow(QStringLiteral("标题 "), edtTitle);
  memMemo = new QPlainTextEdit(detail);
  memMemo->setObjectName(QStringLiteral("SmMemo"));
  memMemo->setMaximumHeight(70);
  form->addRow(QStringLiteral("备注 "), memMemo);
  right->addWidget(captioned(QStringLiteral("【查询语句示例】"), dbgStatement, right, detail));
  memContent = new QPlainTextEdit;
  memContent->setObjectName(QStringLiteral("SmContent"));
  // Double-clicks arrive at the viewport, not the QPlainTextEdit itself, so the filter sits there.
  memContent->viewport()->installEventFilter(this);
  memContent->setToolTip(QStringLiteral("双击把此语句放入【待执行查询语句】"));
  right->addWidget(captioned(QStringLiteral("【供参考查询语句】"), memContent, right));
  m_binder->bind(edtTitle, QStringLiteral("SmTitle"));
  m_binder->bind(memContent, QStringLiteral("SmContent"));
  m_binder->bind(memMemo, QStringLiteral("SmMemo"));

  split->addWidget(left);
  split->addWidget(middle);
  split->addWidget(right);
  split->setStretchFactor(1, 1);
  split->setSizes({310, 560, 330});
  main->addWidget(split, 1);

  connect(cdsTables, &TqyDataSet::afterScroll, this, &TfrmSqlMng::cdsTablesAfterScroll);
  connect(dbgTables, &QAbstractItemView::doubleClicked, this, &TfrmSqlMng::dbgTablesDblClick);
  connect(dbgFields, &QAbstractItemView::doubleClicked, this, &TfrmSqlMng::dbgFieldsDblClick);
  // Double-clicking a saved statement does the same as double-clicking its reference text, except
  // that the grid is not blocked while editing.
  connect(dbgStatement, &QAbstractItemView::doubleClicked, this, &TfrmSqlMng::memContentDblClick);
  connect(btnRun, &QToolButton::clicked, this, &TfrmSqlMng::btnRunClick);
  connect(btnClear, &QToolButton::clicked, this, &TfrmSqlMng::btnClearClick);
  connect(btnNew, &QToolButton::clicked, this, &TfrmSqlMng::btnNewClick);
  connect(btnEdit, &QToolButton::clicked, this, &TfrmSqlMng::btnEditClick);
  connect(btnCopy, &QToolButton::clicked, this, &TfrmSqlMng::btnCopyClick);
  connect(btnDelete, &QToolButton::clicked, this, &TfrmSqlMng::btnDeleteClick);
  connect(btnSave, &QToolButton::clicked, this, &TfrmSqlMng::btnSaveClick);
  connect(btnClose, &QToolButton::clicked, this, &TfrmSqlMng::btnCloseClick);
  // The buttons are in the browsing state from construction on, before any data is loaded.
  SetDefault();
}

void TfrmSqlMng::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  // FormShow sets m_shown, so the data loads on the first show only.
  if (!m_shown)
    FormShow();
}

void TfrmSqlMng::FormShow() {
  m_shown = true;
  qyRunAction([&] {
    // The tables of the grid layouts first, as they are configured, then
    // every other table of the schema.
    TqyQuery q;
    q.execOrThrow(QStringLiteral("select ShowText, FormName, TableName from DicGrid order by GridID"));
    QList<QVariantList> rows;
    QSet<QString> listed;
    while (q.next()) {
      rows << QVariantList{q.value(0), q.value(1), q.value(2)};
      // Names are trimmed and lowercased, so "Goods " and "goods" count as one table; schema
      // tables not listed are then added with their name as ShowText and an empty FormName.
      listed.insert(q.value(2).toString().trimmed().toLower());
    }
    for (const TqyTable &t : TqySchema::business().tables())
      if (!listed.contains(t.name.toLower()))
        rows << QVariantList{t.name, QString(), t.name};
    qyFillDataSet(cdsTables, {QStringLiteral("ShowText"), QStringLiteral("FormName"), QStringLiteral("TableName")},
                  {TqyFieldType::Text, TqyFieldType::Text, TqyFieldType::Text}, rows);
    cdsStatement->openOrThrow(QStringLiteral("select * from TStatement order by SmID"));
  });
  // The binder loads only after the statements have opened, and the buttons return to browsing.
  m_binder->load();
  SetDefault();
}

void TfrmSqlMng::cdsTablesAfterScroll() {
  const QString table = cdsTables->text(QStringLiteral("TableName")).trimmed();
  // An empty table name skips the schema lookup and leaves the field list empty.
  const TqyTable *t = table.isEmpty() ? nullptr : TqySchema::business().table(table);
  QList<QVariantList> rows;
  if (t)
    for (const TqyColumn &c : t->columns)
      rows << QVariantList{c.name, qyFieldTypeName(c.type)};
  qyFillDataSet(cdsFields, {QStringLiteral("FieldName"), QStringLiteral("FieldType")},
                {TqyFieldType::Text, TqyFieldType::Text}, rows);
  // Shown on each scroll to a table the schema does not know, but not when the table list is
  // empty.
  if (!t && !cdsTables->isEmpty())
    qyInfo(QString::fromUtf8("当前表为虚拟表名，并不存在，所以无法加载字段名。"));
}

void TfrmSqlMng::insertText(const QString &text) {
  // insertText replaces any selection at the cursor; focus returns to the editor so typing
  // continues there.
  QTextCursor c = memSql->textCursor();
  c.insertText(text);
  memSql->setTextCursor(c);
  memSql->setFocus();
}

void TfrmSqlMng::dbgTablesDblClick() {
  const QString t = cdsTables->text(QStringLiteral("TableName")).trimmed();
  if (!t.isEmpty())
    insertText(t);
}

void TfrmSqlMng::dbgFieldsDblClick() {
  const QString f = cdsFields->text(QStringLiteral("FieldName"));
  if (!f.isEmpty())
    insertText(f + QLatin1Char(','));
}

void TfrmSqlMng::memContentDblClick() {
  if (cdsStatement->isEmpty())
    return;
  // Replaces the whole statement and puts the cursor at the end.
  memSql->setPlainText(cdsStatement->text(QStringLiteral("SmContent")));
  memSql->moveCursor(QTextCursor::End);
  memSql->setFocus();
}

bool TfrmSqlMng::eventFilter(QObject *o, QEvent *e) {
  // Only while browsing; in the edit state a double-click selects text as usual. Returning true
  // swallows the event.
  if (o == memContent->viewport() && e->type() == QEvent::MouseButtonDblClick && !m_editing) {
    memContentDblClick();
    return true;
  }
  return QWidget::eventFilter(o, e);
}

bool TfrmSqlMng::btnRunClick() {
  const QString sql = memSql->toPlainText().trimmed();
  if (sql.isEmpty())
    return false;
  // Checked before any transaction begins, because each run is already wrapped in a transaction of
  // its own.
  if (isTransactionControl(sql)) {
    qyInfo(QStringLiteral("每次运行都自动在一个事务中完成，请不要输入事务控制语句（begin、commit、rollback 等）。"));
    return false;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QString error;
  bool select = false, more = false;
  int affected = 0;
  QStringList fields;
  QList<QVariantList> rows;
  {
    // Scoped to this block, so the transaction object ends right after its commit or rollback.
    TqyTransaction tx;
    bool ok = tx.begin(&error);
    if (ok) {
      TqyQuery q;
      ok = q.exec(sql);
      if (!ok) {
        error = q.lastError();
      } else if (q.raw().isSelect()) {
        select = true;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
          fields << TqySchema::business().canonicalColumn(rec.fieldName(i));
        while (q.next()) {
          // The check comes before appending: with MaxResultRows 1000, exactly 1000 rows leave
          // more false, while 1001 rows set it and show 1000.
          if (rows.size() == MaxResultRows) {
            more = true;
            break;
          }
          QVariantList r;
          for (int i = 0; i < fields.size(); ++i)
            r << q.value(i);
          rows << r;
        }
        // The result set is released before the commit.
        q.raw().finish();
      } else {
        affected = q.numRowsAffected();
      }
    }
    // Commits only after a successful exec, and a failed commit counts as a failure too, which is
    // why the message says nothing was changed.
    if (ok)
      ok = tx.commit(&error);
    else
      tx.rollback();
    if (!ok) {
      QApplication::restoreOverrideCursor();
      // The old result is cleared so the grid shows no stale rows beside the error.
      cdsResult->close();
      lblResult->setText(QStringLiteral("语句未能执行，数据库未做任何修改。"));
      qyInfo(QString::fromUtf8(kNoResult) + QStringLiteral("\n\n") + error);
      return false;
    }
  }
  QApplication::restoreOverrideCursor();
  if (!select) {
    cdsResult->close();
    lblResult->setText(QStringLiteral("语句已执行，共影响 %1 行记录。").arg(affected));
    qyInfo(QStringLiteral("语句已执行，共影响 %1 行记录。").arg(affected));
    return true;
  }
  // Each column's type is looked up by its canonical name.
  QVector<TqyFieldType> types;
  for (const QString &f : fields)
    types << TqySchema::business().typeOfColumn(f);
  qyFillDataSet(cdsResult, fields, types, rows);
  lblResult->setText(more ? QStringLiteral("查询结果多于 %1 行，只显示前 %1 行。").arg(MaxResultRows)
                          : QStringLiteral("查询结果共 %1 行。").arg(rows.size()));
  return true;
}

void TfrmSqlMng::btnClearClick() {
  memSql->clear();
  cdsResult->close();
  lblResult->clear();
  memSql->setFocus();
}

void TfrmSqlMng::SetDefault() {
  // SetDefault and SetEdit set the same five buttons the opposite way: delete and save only while
  // editing, new, edit and copy only while browsing.
  m_editing = false;
  btnNew->setEnabled(true);
  btnEdit->setEnabled(true);
  btnCopy->setEnabled(true);
  btnDelete->setEnabled(false);
  btnSave->setEnabled(false);
  m_binder->setReadOnly(true);
}

void TfrmSqlMng::SetEdit() {
  m_editing = true;
  btnNew->setEnabled(false);
  btnEdit->setEnabled(false);
  btnCopy->setEnabled(false);
  btnDelete->setEnabled(true);
  btnSave->setEnabled(true);
  m_binder->setReadOnly(false);
}

void TfrmSqlMng::btnNewClick() {
  // append needs an open data set; it stays closed if FormShow's load failed.
  if (m_editing || !cdsStatement->isActive())
    return;
  cdsStatement->append();
  SetEdit();
  edtTitle->setFocus();
}

void TfrmSqlMng::btnEditClick() {
  if (m_editing || cdsStatement->isEmpty())
    return;
  cdsStatement->edit();
  SetEdit();
  edtTitle->setFocus();
}

void TfrmSqlMng::btnCopyClick() {
  if (m_editing || cdsStatement->isEmpty())
    return;
  // Read before append moves to the new row. Only title, content and memo are copied, not SmID.
  const QVariantMap row = cdsStatement->currentRecord();
  cdsStatement->append();
  for (const char *f : {"SmTitle", "SmContent", "SmMemo"})
    cdsStatement->setValue(QLatin1String(f), row.value(QLatin1String(f)));
  // The binder is reloaded so the copied values show in the editors.
  m_binder->load();
  SetEdit();
  memContent->setFocus();
}

bool TfrmSqlMng::btnDeleteClick() {
  if (!m_editing)
    return false;
  if (!qyAsk(QStringLiteral("您确定要删除当前的查询语句示例吗？")))
    return false;
  cdsStatement->deleteRecord();
  QString error;
  if (!cdsStatement->applyUpdates(&error)) {
    qyError(error);
    // On failure every pending change is discarded and the window stays in the edit state.
    cdsStatement->cancelUpdates();
    return false;
  }
  m_binder->load();
  SetDefault();
  return true;
}

bool TfrmSqlMng::btnSaveClick() {
  if (!m_editing)
    return false;
  QString error;
  if (!cdsStatement->applyUpdates(&error)) {
    qyError(error); // what was typed stays, still editing
    return false;
  }
  SetDefault();
  return true;
}

void TfrmSqlMng::btnCloseClick() {
  // Pending edits to the statements are discarded before closing.
  cdsStatement->cancelUpdates();
  Q_EMIT closeRequested();
  // A top-level window closes itself; an embedded one schedules its own deletion.
  if (window() == this)
    close();
  else
    deleteLater(); // the tab goes with its window
}
