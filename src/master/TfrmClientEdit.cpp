/*
 * Implements the partner editor for both kinds over TClient. build() lays out a basic page and a
 * custom-fields page, each box bound by field name, and picks captions, codes and titles by kind.
 * loadSettings reads whether a salesman is required. btnSaveClick checks the required fields, that
 * salesman setting and the numbers. For EditMode 1 it also looks for a duplicate code or name. It
 * then writes the trimmed values and the kind, and saves through saveRow. Deletion is refused
 * while TQuo.BillClientCode refers to the code.
 */
#include "TfrmClientEdit.h"

#include "TqyBinder.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "TqySchema.h"
#include "TqyTips.h"
#include "qyPickLists.h"
#include "qySql.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kTable = QStringLiteral("TClient");
const QString kClient = QStringLiteral("客户");

bool isSupplier(const QString &kind) { return kind != kClient; }
} // namespace

QString TfrmClientEdit::duplicateCodeText() {
  // U+3000 is the full-width space, used to indent the two numbered hints under a blank line.
  const QString crlf = QStringLiteral("\r\n"), indent = QString(QChar(0x3000));
  return QStringLiteral("客户编号或供应商编号不能重复：") + crlf + crlf + indent +
         QStringLiteral("1、请重新编辑客户编号或供应商编号，并重试；") + crlf + indent +
         QStringLiteral("2、建议客户编号及供应商编号前分别增加不同的前缀。");
}

// Every schema column of TClient except the auto key, which the database generates. These are the
// columns an insert supplies.
QStringList TfrmClientEdit::insertColumns() {
  QStringList r;
  for (const TqyColumn &c : TqySchema::business().table(kTable)->columns)
    if (c.type != TqyFieldType::AutoKey)
      r << c.name;
  return r;
}

TfrmClientEdit::TfrmClientEdit(TqyDataSet *list, int editMode, QWidget *parent)
    : TfrmClientEdit(kClient, list, editMode, parent) {}

TfrmClientEdit::TfrmClientEdit(const QString &kind, TqyDataSet *list, int editMode, QWidget *parent)
    : TqyMasterEditor(list, editMode, parent), m_kind(kind) {
  build();
}

TfrmSupplierEdit::TfrmSupplierEdit(TqyDataSet *list, int editMode, QWidget *parent)
    : TfrmClientEdit(QStringLiteral("供应商"), list, editMode, parent) {
  setObjectName(QStringLiteral("TfrmSupplierEdit"));
}

void TfrmClientEdit::build() {
  const bool sup = isSupplier(m_kind);
  setObjectName(QStringLiteral("TfrmClientEdit"));
  setWindowTitle(sup ? QStringLiteral("编辑供应商资料") : QStringLiteral("编辑客户资料"));
  resize(820, 560);
  const QString b = sup ? QStringLiteral("S03B03") : QStringLiteral("S03B02");
  // Five codes are passed, and the third one is an empty string.
  setCodes({b + QStringLiteral("B02"), b + QStringLiteral("B03"), QString(), b + QStringLiteral("B04"),
            b + QStringLiteral("B05")});
  const QString k = sup ? QStringLiteral("供应商资料") : QStringLiteral("客户资料");
  setCaptions(QStringLiteral("查看") + k, QStringLiteral("新建") + k, QStringLiteral("编辑") + k,
              QStringLiteral("ClientEdit"));
  QHBoxLayout *bar;
  QVBoxLayout *main = createToolBar(false, &bar);
  // Both editors print through the client menu, whose templates read
  // "客户明细表": the rows of the editor's own list.
  setPrintMenu(3, QStringLiteral("客户明细表"));

  // The client editor takes some captions from the client grid, so that a
  // column renamed there is renamed here too; the supplier editor's are fixed.
  auto cap = [&](const char *field, const char *fixed) {
    if (sup)
      return QString::fromUtf8(fixed);
    QString c;
    qyRunAction([&] { c = GetGridCaption(9, QLatin1String(field)); });
    return c + QStringLiteral("：");
  };

  pgcClient = new QTabWidget;
  auto *basic = new QWidget;
  QGridLayout *g = formGrid(basic, 3);
  edtType = addText(g, 0, 0, sup ? QStringLiteral("供应类别⊕：") : QStringLiteral("客户类别⊕："), QStringLiteral("TypeName"));
  setTypeBox(edtType, m_kind, QSize(168, 200), true);
  edtCode = addText(g, 0, 1, sup ? QStringLiteral("供应编号⊕：") : QStringLiteral("客户编号⊕："), QStringLiteral("ClientCode"));
  edtName = addText(g, 0, 2, sup ? QStringLiteral("供应名称⊕：") : QStringLiteral("客户名称⊕："), QStringLiteral("ClientName"));
  setKeyBoxes(edtCode, edtName, QStringLiteral("C01QP001"), edtCode);
  FillFromDictionaryOnEntry(sup ? QStringLiteral("供应等级") : QStringLiteral("客户等级"), false,
                            addCombo(g, 1, 0, sup ? QStringLiteral("供应等级：") : cap("ClientGrade", ""),
                                     QStringLiteral("ClientGrade")));
  addText(g, 1, 1, sup ? QStringLiteral("供应简称：") : cap("ClientAbbr", ""), QStringLiteral("ClientAbbr"));
  addText(g, 1, 2, cap("ClientLegal", "企业法人："), QStringLiteral("ClientLegal"));
  addText(g, 2, 0, cap("ClientContact", "主要联系人："), QStringLiteral("ClientContact"));
  addText(g, 2, 1, cap("ClientContactMP", "联系人电话："), QStringLiteral("ClientContactMP"));
  addText(g, 2, 2, cap("ClientTel", "企业电话："), QStringLiteral("ClientTel"));
  addText(g, 3, 0, cap("ClientFax", "传真号码："), QStringLiteral("ClientFax"));
  addText(g, 3, 1, QStringLiteral("电子邮箱："), QStringLiteral("ClientEmail"));
  addText(g, 3, 2, QStringLiteral("财务首席："), QStringLiteral("ClientCFO"));
  addText(g, 4, 0, QStringLiteral("财务电话："), QStringLiteral("ClientCFOTel"));
  addText(g, 4, 1, QStringLiteral("财务手机："), QStringLiteral("ClientCFOMP"));
  addText(g, 4, 2, QStringLiteral("邮政编码："), QStringLiteral("ClientZip"));
  addText(g, 5, 0, QStringLiteral("联系地址："), QStringLiteral("ClientAddress"), 3);
  addText(g, 6, 0, QStringLiteral("开户银行："), QStringLiteral("ClientBank"));
  addText(g, 6, 1, QStringLiteral("银行账号："), QStringLiteral("ClientZh"));
  addText(g, 6, 2, QStringLiteral("税务编号："), QStringLiteral("ClientTax"));
  FillFromDictionaryOnEntry(QStringLiteral("部门资料"), false,
                            addCombo(g, 7, 0, QStringLiteral("分管部门："), QStringLiteral("ClientAdminDept")));
  FillOperatorsOnEntry(false, addCombo(g, 7, 1, QStringLiteral("专管操作员："), QStringLiteral("ClientSalesman")));
  FillFromDictionaryOnEntry(QStringLiteral("交易货币"), false,
                            addCombo(g, 7, 2, QStringLiteral("交易货币："), QStringLiteral("ClientCurrency")));
  QPlainTextEdit *memo = addMemo(QStringLiteral("ClientMemo"));
  memo->setPlaceholderText(QStringLiteral("备注"));
  g->addWidget(memo, 8, 0, 1, 6);
  g->setRowStretch(8, 1);
  // The tinted boxes are the same three that btnSaveClick refuses to save empty.
  for (QLineEdit *req : {edtType, edtCode, edtName})
    req->setStyleSheet(QStringLiteral("QLineEdit { background: #FFF8E1; }"));
  pgcClient->addTab(basic, QStringLiteral("基本信息"));

  auto *custom = new QWidget;
  QGridLayout *cg = formGrid(custom, 3);
  // Twelve text fields fill rows 0–3, three to a row. For example, i = 7 gives row 2, column 0,
  // "文本07" and ClientText07. The six numbers fill rows 4–5.
  for (int i = 1; i <= 12; ++i)
    addText(cg, (i - 1) / 3, (i - 1) % 3, QStringLiteral("文本%1：").arg(i, 2, 10, QLatin1Char('0')),
            QStringLiteral("ClientText%1").arg(i, 2, 10, QLatin1Char('0')));
  for (int i = 1; i <= 6; ++i)
    addNumber(cg, 4 + (i - 1) / 3, (i - 1) % 3, QStringLiteral("数量%1：").arg(i, 2, 10, QLatin1Char('0')),
              QStringLiteral("ClientNumber%1").arg(i, 2, 10, QLatin1Char('0')));
  cg->setRowStretch(6, 1);
  pgcClient->addTab(custom, QStringLiteral("自定义字段"));

  auto *body = new QVBoxLayout;
  body->setContentsMargins(6, 6, 6, 6);
  body->addWidget(pgcClient);
  main->addLayout(body, 1);
  main->addWidget(lblTips);

  connect(btnDelete, &QToolButton::clicked, this, &TfrmClientEdit::btnDeleteClick);
  connect(btnSave, &QToolButton::clicked, this, &TfrmClientEdit::btnSaveClick);
  SetDefault();
}

QString TfrmClientEdit::captionOf(const QString &field) const {
  QLabel *l = captionLabel(field);
  return l ? l->text() : QString();
}

void TfrmClientEdit::loadSettings() {
  // The value is read when settings load and kept for every later save. If the read fails, the
  // member keeps its earlier value.
  qyRunAction([this] { m_salesmanRequired = GetConfigBool(QStringLiteral("C01QP002")); });
}

// The chosen type's code goes into ClientType, and its display name into TypeName for the type
// box.
void TfrmClientEdit::typeChosen(const QString &code, const QString &name) {
  cds->setValue(QStringLiteral("ClientType"), code);
  cds->setValue(QStringLiteral("TypeName"), name);
}

// Returns false with nothing saved unless the editor is in an edit state and the row is being
// edited. The cheap text checks come first. The number parsing and database lookups run only after
// they pass.
bool TfrmClientEdit::btnSaveClick() {
  if (!isEditState() || !cds->isEditing())
    return false;
  const QString code = textOf(QStringLiteral("ClientCode")).trimmed();
  const QString name = textOf(QStringLiteral("ClientName")).trimmed();
  if (code.isEmpty() || name.isEmpty() || textOf(QStringLiteral("TypeName")).trimmed().isEmpty()) {
    qyInfo(QStringLiteral("编号、名称、类别为必填项目！"));
    return false;
  }
  if (m_salesmanRequired && textOf(QStringLiteral("ClientSalesman")).trimmed().isEmpty()) {
    qyInfo(QStringLiteral("系统已经启动专管检测，请为当前往来分配专管操作员！"));
    return false;
  }
  QHash<QString, double> numbers;
  if (!readNumbers(&numbers))
    return false;
  // Both flags start true, so a failed lookup still blocks the save. The name is looked up only
  // when the code is free. The search ignores ClientFlag, so a new client cannot reuse a
  // supplier's code or name.
  if (EditMode == 1) {
    // Over clients and suppliers together.
    bool codeUsed = true, nameUsed = true;
    if (!qyRunAction([&] {
          codeUsed = RecordExists(kTable, QStringLiteral("ClientCode"), code);
          nameUsed = !codeUsed && RecordExists(kTable, QStringLiteral("ClientName"), name);
        }))
      return false;
    if (codeUsed || nameUsed) {
      qyInfo(codeUsed ? duplicateCodeText() : duplicateNameText());
      return false;
    }
  }
  // The row takes the trimmed code and name only where trimming changed them.
  if (code != textOf(QStringLiteral("ClientCode")))
    cds->setValue(QStringLiteral("ClientCode"), code);
  if (name != textOf(QStringLiteral("ClientName")))
    cds->setValue(QStringLiteral("ClientName"), name);
  // The editor that saves the row sets its kind.
  cds->setValue(QStringLiteral("ClientFlag"), m_kind);
  // Fields parsed by readNumbers are saved as numbers; every other field is saved as its text.
  auto valueOf = [&](const QString &c) -> QVariant {
    if (numbers.contains(c))
      return numbers.value(c);
    return textOf(c);
  };
  return saveRow(kTable, QStringLiteral("ClientID"), QStringLiteral("ClientCode"), insertColumns(), valueOf, numbers,
                 duplicateCodeText());
}

// The code is looked up in TQuo.BillClientCode. A partner still used by a quotation or contract is
// not deleted.
void TfrmClientEdit::btnDeleteClick() {
  deleteRow(kTable, QStringLiteral("ClientCode"), QStringLiteral("TQuo"), QStringLiteral("BillClientCode"),
            QStringLiteral("该记录在报价单或合同中已经被引用，不允许删除。"));
}
