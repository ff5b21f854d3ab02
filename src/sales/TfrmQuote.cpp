/*
 * Implements the editor that quotations and contracts share, both kept in table TQuo and told
 * apart by QuoFlag. moduleDef turns the kind into the module definition: list statements,
 * permission codes, dictionaries, toolbar and line sets. The constructor then builds the header
 * pages, the contract-only pay and warning panes, the item and component line area, and the goods
 * pickers. Three sub-editors work beside the header: the component pane, the additional-charge
 * sheet of a quotation item, and the contract panes. While one of them edits, it disables the rest
 * of the window, and updatePartBar and updateChargeBar work out their buttons from m_partEditing,
 * m_chargeEditing and isEditing(). The component and charge saves each run in their own
 * transaction, save only their detail, then cancel that detail so that it shows the stored values
 * again.
 */
#include "TfrmQuote.h"

#include "TMPonChick.h"
#include "TfrmChooseClientOrSupplier.h"
#include "TfrmChooseGoodsByFrom.h"
#include "TfrmChooseGoodsForBill.h"
#include "TfrmDM.h"
#include "TfrmFjCalc.h"
#include "TfrmKeTi.h"
#include "TfrmFilterQuote.h"
#include "TfrmPactWarning.h"
#include "TfrmSeachQuote.h"
#include "TfrmType.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDetailPane.h"
#include "TqyDialogs.h"
#include "TqyModuleRegistry.h"
#include "TqyQuery.h"
#include "TqyRecNo.h"
#include "TqyTransaction.h"
#include "qyAuthority.h"
#include "qyGrid.h"
#include "qyPictureBox.h"
#include "qySql.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Permission codes of the two kinds.
struct Codes {
  // module is the prefix of the module's own B-suffixed codes in moduleDef. sideBase is the prefix
  // of the dictionary codes. sideItems is the prefix of the quote-only item dictionaries, and it
  // is empty for contracts.
  QString module, sideBase, sideItems;
  // The part codes guard the component pane's buttons and recalc guards 汇算 of an item. For
  // contracts recalc is empty, and btnRecalcClick returns before using it when the kind is not
  // Quote.
  QString partNew, partEdit, partDelete, partUp, partDown, partPrint, recalc;
};
// Brace-initialises Codes in declaration order, so each string's position decides which field it
// fills. Inserting or reordering a field would silently shift every code after it.
Codes codesOf(TqyQuoKind kind) {
  if (kind == TqyQuoKind::Quote)
    return {QStringLiteral("Y01Y01A1"), QStringLiteral("Y01Y01A2"), QStringLiteral("Y01Y01A3"),
            QStringLiteral("Y02Y01A5B02"), QStringLiteral("Y02Y01A5B03"), QStringLiteral("Y02Y01A5B04"),
            QStringLiteral("Y01Y01A1B05"), QStringLiteral("Y01Y01A1B06"), QStringLiteral("Y02Y02A1B11"),
            QStringLiteral("Y02Y01A5B01")};
  return {QStringLiteral("Y02Y02A1"), QStringLiteral("Y02Y02A2"), QString(),
          QStringLiteral("Y02Y02A1B01"), QStringLiteral("Y02Y02A1B02"), QStringLiteral("Y02Y02A1B04"),
          QStringLiteral("Y02Y02A1B05"), QStringLiteral("Y02Y02A1B06"), QStringLiteral("Y02Y02A1B11"), QString()};
}

// Header dates that ValidateSave restores from the stored row when the operator has emptied them
// on a document that already exists.
const QStringList kDateFields{"QuoVDate", "QuoBDate", "QuoEDate", "AuditDate", "QuoUpDateDate"};

// The partner's own columns that the printed quotation and contract show
// beside the document's contact fields (read with the list, never written).
const QStringList kPartnerColumns{"ClientAbbr", "ClientLegal", "ClientAddress", "ClientZip", "ClientEmail",
                                  "ClientBank", "ClientZh",   "ClientTax"};

// A key counts as stored only when it is non-null and positive. A new line's null id, or one that
// converts to 0 (toLongLong gives 0 for non-numbers), counts as unsaved. For example, 0 gives
// false and 17 gives true.
bool isStoredKey(const QVariant &key) { return !key.isNull() && key.toLongLong() > 0; }
} // namespace

// Builds the whole definition from the kind. Both kinds share one table and one set of field names
// and differ in flag, captions, codes, print index, dictionaries and line grids.
TqyModuleDef TfrmQuote::moduleDef(TqyQuoKind kind) {
  const TqyQuoKindInfo &k = TqyQuoKindInfo::of(kind);
  const Codes c = codesOf(kind);
  const bool quote = kind == TqyQuoKind::Quote;
  const QString word = quote ? QStringLiteral("报价") : QStringLiteral("合同");
  TqyModuleDef s;
  s.className = quote ? QStringLiteral("TfrmQuote") : QStringLiteral("TfrmPact");
  s.title = word + QStringLiteral("资料管理");
  s.table = QStringLiteral("TQuo");
  s.codeField = QStringLiteral("QuoACode");
  s.dateField = QStringLiteral("QuoDate");
  s.makerField = QStringLiteral("QuoMaker");
  s.auditorField = QStringLiteral("Auditer");
  s.auditDateField = QStringLiteral("AuditDate");
  s.printIndex = quote ? 5 : 17;
  s.numberRule = k.rule;
  // Action codes are the module prefix plus a suffix. For a quotation, codeNew is "Y01Y01A1" +
  // "B01", that is "Y01Y01A1B01".
  s.codeNew = c.module + "B01";
  s.codeEdit = c.module + "B02";
  s.codeDelete = c.module + "B04";
  s.codeAudit = c.module + "B07";
  s.codeExport = c.module + "B09";
  s.codeRefresh = c.module + "B10";
  s.codePrint = c.module + "B11";
  // The documents of the kind; an operator without the "all" code sees his own.
  const QString base = QStringLiteral("select TQuo.*, TClient.ClientName, TClient.%1 from TQuo left join TClient on "
                                      "TClient.ClientCode=TQuo.BillClientCode where QuoFlag='%2'")
                           .arg(kPartnerColumns.join(QStringLiteral(", TClient.")), k.flag);
  // Contracts: the 20 newest only; older ones are found through the search.
  const QString tail = quote ? QString() : QStringLiteral(" limit 20");
  // The join with ", TClient." after the literal "TClient.%1" qualifies every partner column:
  // "TClient.ClientAbbr, TClient.ClientLegal, …". The own-documents list filters QuoMaker through
  // its one placeholder. Newest date first, then highest QuoID among same-day documents, and the
  // contract limit keeps the 20 first rows of that order.
  s.listSql = base + QStringLiteral(" and TQuo.QuoMaker=? order by QuoDate desc, QuoID desc") + tail;
  s.listAllCode = quote ? QStringLiteral("Y02Y01A4B05") : QStringLiteral("Y02Y02A4B05");
  // Used for operators holding listAllCode: the same statement without the maker filter, keeping
  // the same order and the same contract limit.
  s.listAllSql = base + QStringLiteral(" order by QuoDate desc, QuoID desc") + tail;
  // Checked before saving; both must be filled or requiredMessage is shown.
  s.required = {"ClientName", "QuoType"};
  s.requiredMessage = QStringLiteral("对方单位、%1类别为必填项目！").arg(word);
  // Fields the module fills itself (code, date, maker, audit and update stamps), listed so that
  // the operator cannot type them.
  s.locked = {"QuoACode", "QuoDate", "QuoMaker", "Auditer", "AuditDate", "QuoUpDateMen", "QuoUpDateDate"};
  s.exportTitle = word + QStringLiteral("项目明细表");
  s.exportLines = qyQuoItemsName(kind);
  s.reportDataSet = word + QStringLiteral("列表");
  // Reads a caption of the kind's caption grid. A lookup that fails inside qyRunAction leaves t
  // empty, so the fallback text is used just as when no caption is set.
  auto caption = [&](const QString &field, const QString &fallback) {
    QString t;
    qyRunAction([&] { t = GetGridCaption(k.captionGrid, field); });
    return t.isEmpty() ? fallback : t;
  };
  // The eight common dictionaries take the codes sideBase + "B01" to "B08" in order, so their
  // permission follows the kind's prefix.
  const QString side = c.sideBase;
  s.dictionaries = {
      {word + QStringLiteral("类别"), word + QStringLiteral("类别"), side + "B01"},
      {QStringLiteral("业务状态"), word + QStringLiteral("状态"), side + "B02"},
      {caption("QuoDeliverMode", QStringLiteral("交货方式")), QStringLiteral("交货方式"), side + "B03"},
      {caption("QuoDeliverPlace", QStringLiteral("交货地点")), QStringLiteral("交货地点"), side + "B04"},
      {caption("QuoPayMode", QStringLiteral("付款方式")), QStringLiteral("付款方式"), side + "B05"},
      {caption("QuoPayPlace", QStringLiteral("付款地点")), QStringLiteral("付款地点"), side + "B06"},
      {QStringLiteral("交易货币"), QStringLiteral("交易货币"), side + "B07"},
      {QStringLiteral("货币符号"), QStringLiteral("货币符号"), side + "B08"},
  };
  // Contracts add three dictionaries whose permission codes are fixed rather than derived from the
  // prefix.
  if (!quote)
    s.dictionaries << TqyModuleDictionary{QStringLiteral("收付类别"), QStringLiteral("收付类别"), QStringLiteral("S01M05E01")}
                   << TqyModuleDictionary{QStringLiteral("预警类别"), QStringLiteral("预警类别"), QStringLiteral("Y02Y02A5B04")}
                   << TqyModuleDictionary{QStringLiteral("处理进程"), QStringLiteral("处理进程"), QStringLiteral("Y02Y02A5B05")};
  // Shared by both kinds; for quotations only its title is replaced before it is appended.
  TqyModuleDictionary staff{QStringLiteral("雇员资料"), QStringLiteral("雇员资料"), QStringLiteral("S02M05A02")};
  if (quote)
    staff.title = QStringLiteral("企业资料管理");
  s.dictionaries << staff;
  // Quotations add three item dictionaries under the group 项目资料. They have no dictionary name and
  // instead open their own windows through open. Their codes are sideItems + B01 to B03.
  if (quote) {
    TqyModuleDictionary housing{QStringLiteral("壳体类别"), QString(), c.sideItems + "B01"};
    housing.group = QStringLiteral("项目资料");
    housing.open = [](QWidget *parent) { ShowTypeWindow(QStringLiteral("壳体"), 0, parent); };
    s.dictionaries << housing;
    TqyModuleDictionary housings{QStringLiteral("壳体资料"), QString(), c.sideItems + "B02"};
    housings.group = housing.group;
    // Each call creates the window on the stack and runs it modally, so nothing outlives the menu
    // action.
    housings.open = [](QWidget *parent) {
      TfrmKeTi w(parent);
      w.exec();
    };
    TqyModuleDictionary rates{QStringLiteral("附加费率"), QString(), c.sideItems + "B03"};
    rates.group = housing.group;
    rates.open = [](QWidget *parent) {
      TfrmFjCalc w(parent);
      w.exec();
    };
    s.dictionaries << housings << rates;
  }
  // Button names in toolbar order; each "|" marks a separator.
  s.toolBar = {"btnNew",   "btnEdit",  "btnCopy",  "btnDelete",  "|",         "btnAddLine", "btnDeleteLine",
               "btnLineUp", "btnLineDown", "|",    "btnSave",    "btnCancel", "|",          "btnFirst",
               "btnPrior", "btnNext",  "btnLast",  "|",          "btnAudit",  "|",          "btnPrint",
               "|",        "btnExport", "btnRefresh", "|",       "btnClose"};
  s.listVisible = false;
  s.refreshReloads = false;
  s.copyInEdit = true;
  // One lines definition per detail of the kind. The items and the components get their grid IDs.
  // Any other detail (the charge sheet) gets −1 because it is shown on its own page and not in a
  // grid.
  for (const TqyDetailDef &d : qyQuoDetails(kind)) {
    TqyModuleLines l;
    l.detail = d;
    l.toolBar = false;
    l.movesInBrowse = true;
    l.codeUp = c.partUp;
    l.codeDown = c.partDown;
    // Items replace the part up/down codes just set with the module's B05/B06 codes, so moving
    // items and moving components are separate permissions.
    if (d.name == qyQuoItemsName(kind)) {
      l.gridID = k.itemGrid;
      l.codeUp = c.module + "B05";
      l.codeDown = c.module + "B06";
    } else if (d.name == qyQuoPartsName(kind)) {
      l.gridID = k.partGrid;
    } else {
      l.gridID = -1; // the charge sheet has a page of its own
    }
    s.lines << l;
  }
  return s;
}

// The build order matters. The lines must exist before buildGoodsPickers, which reads itemGrid()
// and partGrid() and connects to items(). The contract pages are added after the header pages, so
// they follow them as tabs.
TfrmQuote::TfrmQuote(TqyQuoKind kind, QWidget *parent) : TfrmModule(moduleDef(kind), parent), m_kind(kind) {
  button("btnCopy")->setText(QStringLiteral("复制 &K"));
  button("btnCancel")->setText(QStringLiteral("取消 &C"));
  auto *copy = new QMenu(this);
  // Each menu action captures the target kind and the component flag by value, because the lambda
  // runs long after the constructor has returned.
  auto entry = [&](const char *caption, TqyQuoKind target, bool withComponents) {
    copy->addAction(QString::fromUtf8(caption), this, [this, target, withComponents] { copyBill(target, withComponents); });
  };
  // A quotation offers four copies, with and without components. A contract offers no component
  // variants; copyBill would ignore the flag anyway unless the current kind is Quote.
  if (m_kind == TqyQuoKind::Quote) {
    entry("复制为报价", TqyQuoKind::Quote, false);
    entry("复制为报价[含构件]", TqyQuoKind::Quote, true);
    copy->addSeparator();
    entry("复制为合同", TqyQuoKind::Pact, false);
    entry("复制为合同[含构件]", TqyQuoKind::Pact, true);
  } else {
    entry("复制为合同", TqyQuoKind::Pact, false);
    copy->addSeparator();
    entry("复制为报价", TqyQuoKind::Quote, false);
  }
  setCopyMenu(copy);
  buildHeader();
  if (m_kind == TqyQuoKind::Pact)
    buildContractPages();
  buildLines();
  buildGoodsPickers();
  // Warnings about formulas that a save needs.
  qyRunAction([&] {
    const bool quote = m_kind == TqyQuoKind::Quote;
    const QString word = quote ? QStringLiteral("报价单") : QStringLiteral("合同");
    if (qyGridFormula(info().itemGrid).trimmed().isEmpty())
      qyInfo(QStringLiteral("注意：%1表头计算公式为空！可能导致保存%2失败。").arg(word, quote ? QStringLiteral("报价") : word));
    if (qyGridFormula(info().partGrid).trimmed().isEmpty())
      qyInfo(QStringLiteral("注意：%1表体计算公式为空！可能导致保存%2失败。").arg(word, quote ? QStringLiteral("报价") : word));
  });
  SetDefault();
}

TfrmQuote::~TfrmQuote() = default;

// Items, components and their grids are looked up by the kind's detail names, so they are valid
// only after the base has created the details.
TqyDataSet *TfrmQuote::items() const { return document()->detail(qyQuoItemsName(m_kind)); }
TqyDataSet *TfrmQuote::parts() const { return document()->detail(qyQuoPartsName(m_kind)); }
TqyDBGrid *TfrmQuote::itemGrid() const { return lineGrid(qyQuoItemsName(m_kind)); }
TqyDBGrid *TfrmQuote::partGrid() const { return lineGrid(qyQuoPartsName(m_kind)); }

// Returns an empty string both when no caption is set and when the lookup fails, so callers supply
// their own fallback.
QString TfrmQuote::fieldCaption(const QString &field) const {
  QString t;
  qyRunAction([&] { t = GetGridCaption(info().captionGrid, field); });
  return t;
}

// --- layout ----------------------------------------------------------------------

void TfrmQuote::buildHeader() {
  using F = TqyFormField;
  // Builds the header tabs in order: 基本信息, 备注, 自定义字段, 附件, the three 条款 pages and 结算分期. Every field
  // is bound to the header data set through bind.
  const bool quote = m_kind == TqyQuoKind::Quote;
  const QString word = quote ? QStringLiteral("报价") : QStringLiteral("合同");
  // Delivery and payment captions can be renamed in the caption grid; the full-width colon is
  // appended either way.
  auto cap = [&](const QString &field, const QString &fallback) {
    const QString t = fieldCaption(field);
    return (t.isEmpty() ? fallback : t) + QStringLiteral("：");
  };
  // The partner editor is created here so that it can be handed to formPage as the ClientName
  // widget. Choosing a partner in it goes through SetPartner, which fills the contact fields as
  // well as the name.
  m_partner = new QLineEdit;
  m_partner->setObjectName(QStringLiteral("ClientName"));
  bind(m_partner, QStringLiteral("ClientName"));
  qyAttachPartnerChooser(m_partner, [this](const QVariantMap &v) { SetPartner(v); });
  QWidget *basic = formPage(
      {
          {QStringLiteral("系统编号："), "QuoACode"},
          {QStringLiteral("原始编号："), "QuoSCode"},
          {QStringLiteral("制单日期："), "QuoDate", F::Date},
          {word + QStringLiteral("类别："), "QuoType", F::Dictionary, word + QStringLiteral("类别")},
          {QStringLiteral("制单员："), "QuoMaker"},
          {QStringLiteral("业务员："), "QuoOperation", F::Employee},
          {QStringLiteral("审核员："), "Auditer"},
          {quote ? QStringLiteral("报价员：") : QStringLiteral("经办人："), "Quoter", F::Employee},
          {QStringLiteral("审核日期："), "AuditDate", F::Date},
          {QStringLiteral("业务状态："), "QuoEstate", F::Dictionary, word + QStringLiteral("状态")},
          {QStringLiteral("对方单位："), "ClientName", F::Text, {}, 2, m_partner},
          {QStringLiteral("开始日期："), "QuoBDate", F::Date},
          {QStringLiteral("修改人："), "QuoUpDateMen"},
          {QStringLiteral("修改日期："), "QuoUpDateDate", F::Date},
          {QStringLiteral("对方联系人："), "QuoClientContact"},
          {QStringLiteral("联系电话："), "QuoClientContactMP"},
          {QStringLiteral("截止日期："), "QuoEDate", F::Date},
          {QStringLiteral("总金额："), "QuoMoney", F::Number},
          {QStringLiteral("编辑者："), "QuoEditer"},
          {QStringLiteral("企业电话："), "QuoClientTel"},
          {QStringLiteral("企业传真："), "QuoClientFax"},
          {QStringLiteral("有效日期："), "QuoVDate", F::Date},
          {QStringLiteral("总余额："), "QuoBalance", F::Number},
          {QStringLiteral("阅览者："), "QuoOwner"},
          {word + QStringLiteral("主题："), "QuoTitle", F::Text, {}, 2},
          {QStringLiteral("交易货币："), "QuoCoin", F::Dictionary, QStringLiteral("交易货币")},
          {QStringLiteral("货币符号："), "QuoCoinSign", F::Dictionary, QStringLiteral("货币符号")},
          {QStringLiteral("业务税率："), "QuoTaxRate", F::Number},
          {cap("QuoDeliverMode", QStringLiteral("交货方式")), "QuoDeliverMode", F::Dictionary, QStringLiteral("交货方式")},
          {cap("QuoDeliverPlace", QStringLiteral("交货地点")), "QuoDeliverPlace", F::Dictionary, QStringLiteral("交货地点")},
          {cap("QuoPayMode", QStringLiteral("付款方式")), "QuoPayMode", F::Dictionary, QStringLiteral("付款方式")},
          {cap("QuoPayPlace", QStringLiteral("付款地点")), "QuoPayPlace", F::Dictionary, QStringLiteral("付款地点")},
          {QStringLiteral("业务折扣："), "QuoDiscount", F::Number},
      },
      4);
  // The code is the one field read in full at a glance.
  if (auto *code = basic->findChild<QWidget *>(QStringLiteral("QuoACode")))
    code->setMinimumWidth(code->fontMetrics().horizontalAdvance(QStringLiteral("WW-20261213-00001")) + 12);
  // The brief note beside the fields, as tall as they are.
  auto *note = new QPlainTextEdit;
  note->setObjectName(QStringLiteral("QuoBriefNote"));
  note->setTabChangesFocus(true);
  note->setPlaceholderText(QStringLiteral("摘要"));
  note->setMinimumWidth(160);
  bind(note, QStringLiteral("QuoBriefNote"));
  // The note spans every grid row except the last, at column 8. If the page's layout is not a
  // QGridLayout, the note is not added at all, although it is still bound.
  if (auto *g = qobject_cast<QGridLayout *>(basic->layout()))
    g->addWidget(note, 0, 8, g->rowCount() - 1, 1);
  pages()->addTab(basic, QStringLiteral("基本信息"));

  auto *memo = new QPlainTextEdit;
  memo->setObjectName(QStringLiteral("QuoMemo"));
  memo->setTabChangesFocus(true);
  bind(memo, QStringLiteral("QuoMemo"));
  pages()->addTab(memo, QStringLiteral("备注"));

  // Twelve text and six number fields take their captions from caption grid 12. For i = 3 the
  // field is "QuoText03" and, without a caption, the label is "文本03：".
  QList<TqyFormField> custom;
  for (int i = 1; i <= 12; ++i) {
    const QString f = QStringLiteral("QuoText%1").arg(i, 2, 10, QLatin1Char('0'));
    QString c;
    qyRunAction([&] { c = GetGridCaption(12, f); });
    custom << TqyFormField{(c.isEmpty() ? QStringLiteral("文本%1").arg(i, 2, 10, QLatin1Char('0')) : c) + "：", f};
  }
  for (int i = 1; i <= 6; ++i) {
    const QString f = QStringLiteral("QuoNumber%1").arg(i, 2, 10, QLatin1Char('0'));
    QString c;
    qyRunAction([&] { c = GetGridCaption(12, f); });
    custom << TqyFormField{(c.isEmpty() ? QStringLiteral("数量%1").arg(i, 2, 10, QLatin1Char('0')) : c) + "：", f,
                           F::Number};
  }
  pages()->addTab(formPage(custom, 3), QStringLiteral("自定义字段"));

  // Attachments: a file chosen or typed; 打开 opens it with the desktop, 删除
  // only forgets the path (the file stays where it is).
  auto *files = new QWidget;
  auto *fg = new QGridLayout(files);
  // Two attachment rows, QuoFileName01 and QuoFileName02, each with an editor, a choose button, an
  // open button and a delete button named after the field.
  for (int i = 1; i <= 2; ++i) {
    const QString f = QStringLiteral("QuoFileName%1").arg(i, 2, 10, QLatin1Char('0'));
    auto *e = new QLineEdit;
    e->setObjectName(f);
    bind(e, f);
    auto *choose = new QToolButton;
    choose->setText(QStringLiteral("…"));
    choose->setObjectName(f + QStringLiteral("Choose"));
    auto *open = new QToolButton;
    open->setText(QStringLiteral("打开"));
    open->setObjectName(f + QStringLiteral("Open"));
    auto *del = new QToolButton;
    del->setText(QStringLiteral("删除"));
    del->setObjectName(f + QStringLiteral("Delete"));
    // Choosing works only while the header is edited. The path is written to the data set and the
    // binder reloaded so that the editor shows it; a cancelled dialog changes nothing.
    connect(choose, &QToolButton::clicked, this, [this, f] {
      if (!isEditing())
        return;
      const QString path = TqyDialogs::instance().getOpenFileName(QStringLiteral("选择附件"), QString(), QString());
      if (!path.isEmpty()) {
        cds()->setValue(f, path);
        binder()->load();
      }
    });
    // Opening works in any state, since it only reads the stored path.
    connect(open, &QToolButton::clicked, this, [this, f] { openAttachment(f); });
    // Clears the stored path only while editing; outside editing the click does nothing.
    connect(del, &QToolButton::clicked, this, [this, f] {
      if (isEditing()) {
        cds()->setValue(f, QVariant());
        binder()->load();
      }
    });
    // Attachment i sits in grid row i − 1. The stretch on row 2 keeps both rows at the top of the
    // page.
    fg->addWidget(new QLabel(QStringLiteral("数据附件%1：").arg(i)), i - 1, 0);
    fg->addWidget(e, i - 1, 1);
    fg->addWidget(choose, i - 1, 2);
    fg->addWidget(open, i - 1, 3);
    fg->addWidget(del, i - 1, 4);
  }
  fg->setColumnStretch(1, 1);
  fg->setRowStretch(2, 1);
  pages()->addTab(files, QStringLiteral("附件"));

  // Three free-text clause pages, QuoParagraph01 to 03, captioned with the kind's word, for
  // example 报价条款1.
  for (int i = 1; i <= 3; ++i) {
    auto *p = new QPlainTextEdit;
    const QString f = QStringLiteral("QuoParagraph%1").arg(i, 2, 10, QLatin1Char('0'));
    p->setObjectName(f);
    p->setTabChangesFocus(true);
    bind(p, f);
    pages()->addTab(p, word + QStringLiteral("条款%1").arg(i));
  }
  // The prepayment pair followed by four amount/percentage pairs, InstallMent01 with
  // InstallMenttPC01 up to the fourth, laid out in two columns.
  QList<TqyFormField> instalments{{QStringLiteral("预付款项："), "QuoPrepayMents", F::Number},
                                  {QStringLiteral("预付比例："), "QuoPrepayMentsPC", F::Number}};
  for (int i = 1; i <= 4; ++i) {
    instalments << TqyFormField{QStringLiteral("分期金额%1：").arg(i), QStringLiteral("InstallMent%1").arg(i, 2, 10, QLatin1Char('0')),
                                F::Number};
    instalments << TqyFormField{QStringLiteral("分期比例%1：").arg(i),
                                QStringLiteral("InstallMenttPC%1").arg(i, 2, 10, QLatin1Char('0')), F::Number};
  }
  pages()->addTab(formPage(instalments, 2), QStringLiteral("结算分期"));
}

// Contract-only pages: the pay records and the warnings, each a TqyDetailPane over its own detail
// with its own binder. Their field pages are built with that binder, so the fields follow the
// pane's current row and not the header.
void TfrmQuote::buildContractPages() {
  using F = TqyFormField;
  TqyDetailPaneDef pay;
  pay.detail = qyPactPayName();
  pay.gridID = 32;
  pay.what = QStringLiteral("收付记录");
  pay.locked = {"PprACode", "PprMaker", "PprDate", "PprAuditor", "PprAuditDate"};
  pay.numberRule = 13;
  pay.codeField = QStringLiteral("PprACode");
  pay.dateField = QStringLiteral("PprDate");
  pay.makerField = QStringLiteral("PprMaker");
  pay.auditorField = QStringLiteral("PprAuditor");
  pay.auditDateField = QStringLiteral("PprAuditDate");
  pay.exportTitle = QStringLiteral("合同收付记录列表");
  pay.printIndex = 21;
  m_payPane = new TqyDetailPane(this, pay);
  m_payPane->setFields(formPage(
      {
          {QStringLiteral("收付编号："), "PprACode"},
          {QStringLiteral("制单日期："), "PprDate", F::Date},
          {QStringLiteral("收付类别："), "PprType", F::Dictionary, QStringLiteral("收付类别")},
          {QStringLiteral("交易方式："), "PprPayMode", F::Dictionary, QStringLiteral("付款方式")},
          {QStringLiteral("实际金额："), "PprSJMoney", F::Number},
          {QStringLiteral("票据余额："), "PprPJMoney", F::Number},
          {QStringLiteral("交易货币："), "PprCoin", F::Dictionary, QStringLiteral("交易货币")},
          {QStringLiteral("货币符号："), "PprCoinSign", F::Dictionary, QStringLiteral("货币符号")},
          {QStringLiteral("票据编号："), "PprSCode"},
          {QStringLiteral("银行："), "PprBankName"},
          {QStringLiteral("账户："), "PprBankAccount"},
          {QStringLiteral("账号："), "PprBankNo"},
          {QStringLiteral("制单员："), "PprMaker"},
          {QStringLiteral("审核员："), "PprAuditor"},
          {QStringLiteral("审核日期："), "PprAuditDate", F::Date},
          {QStringLiteral("备注："), "PprMemo", F::Memo, {}, 2},
      },
      2, m_payPane->binder()));
  pages()->addTab(m_payPane, QStringLiteral("收付记录"));

  TqyDetailPaneDef warn;
  warn.detail = qyPactWarningName();
  warn.gridID = 33;
  warn.what = QStringLiteral("预警记录");
  warn.locked = {"PwACode", "QuoACode", "PwMaker", "PwDate", "PwUpDateMen", "PwUpDate"};
  warn.numberRule = 14;
  warn.codeField = QStringLiteral("PwACode");
  warn.dateField = QStringLiteral("PwDate");
  warn.makerField = QStringLiteral("PwMaker");
  warn.updaterField = QStringLiteral("PwUpDateMen");
  warn.updateDateField = QStringLiteral("PwUpDate");
  warn.exportTitle = QStringLiteral("合同预警列表");
  m_warningPane = new TqyDetailPane(this, warn);
  // Both check boxes are bound through the pane's binder before being handed to formPage as
  // ready-made widgets with empty captions.
  auto *overall = new QCheckBox(QStringLiteral("全局预警"));
  overall->setObjectName(QStringLiteral("PwOverAll"));
  m_warningPane->binder()->bind(overall, QStringLiteral("PwOverAll"));
  auto *finish = new QCheckBox(QStringLiteral("完成"));
  finish->setObjectName(QStringLiteral("PwFinish"));
  m_warningPane->binder()->bind(finish, QStringLiteral("PwFinish"));
  m_warningPane->setFields(formPage(
      {
          {QStringLiteral("预警编号："), "PwACode"},
          {QStringLiteral("预警类别："), "PwType", F::Dictionary, QStringLiteral("预警类别")},
          {QStringLiteral("预警主题："), "PwTitle", F::Text, {}, 2},
          {QStringLiteral("有效日期："), "PwBDate", F::Date},
          {QStringLiteral("至："), "PwEDate", F::Date},
          {QString(), "PwOverAll", F::Text, {}, 1, overall},
          {QString(), "PwFinish", F::Text, {}, 1, finish},
          {QStringLiteral("责任部门："), "PwDept", F::Dictionary, QStringLiteral("部门资料")},
          {QStringLiteral("责任人："), "PwDeptMen", F::Employee},
          {QStringLiteral("处理进程："), "PwProcess", F::Dictionary, QStringLiteral("处理进程")},
          {QStringLiteral("制单人："), "PwMaker"},
          {QStringLiteral("制单日："), "PwDate", F::Date},
          {QStringLiteral("修改人："), "PwUpDateMen"},
          {QStringLiteral("修改日："), "PwUpDate", F::Date},
          {QStringLiteral("预警内容："), "PwContent", F::Memo, {}, 2},
      },
      2, m_warningPane->binder()));
  pages()->addTab(m_warningPane, QStringLiteral("预警"));
  // Either pane starting or ending its edit locks or frees the rest of the window through
  // lockForPane.
  for (TqyDetailPane *p : {m_payPane, m_warningPane})
    connect(p, &TqyDetailPane::editingChanged, this, [this](bool on) { lockForPane(on); });
}

// While a pane edits, disables the main toolbar, the item grid, the component bar and every header
// tab other than the two contract panes. setChargeEditing reuses it for the charge sheet.
void TfrmQuote::lockForPane(bool on) {
  toolBar()->setEnabled(!on);
  if (TqyDBGrid *g = itemGrid())
    g->setEnabled(!on);
  if (m_partBar)
    m_partBar->setEnabled(!on);
  // The other header pages wait too.
  for (int i = 0; i < pages()->count(); ++i) {
    QWidget *page = pages()->widget(i);
    if (page != m_payPane && page != m_warningPane)
      pages()->setTabEnabled(i, !on);
  }
  // On release, the component bar is not simply re-enabled: updatePartBar applies its own rules,
  // for example keeping it off when the document has no items.
  if (!on)
    updatePartBar();
}

// Lays out a horizontal splitter: on the left a tab widget with the items and the 项目参数 page, on
// the right the component pane, with stretch 3:2 and initial widths 560 and 520.
void TfrmQuote::buildLines() {
  auto *split = new QSplitter(Qt::Horizontal);
  split->setObjectName(QStringLiteral("splLines"));
  m_lineTabs = new QTabWidget(split);
  m_lineTabs->setObjectName(QStringLiteral("pgcLines"));
  m_lineTabs->addTab(lineArea(qyQuoItemsName(m_kind)), QStringLiteral("项目清单"));
  // Contracts still get a 项目参数 tab, so that index 1 exists for the QP001 setting below and both
  // kinds use the same indices.
  if (m_kind == TqyQuoKind::Pact) {
    // Contracts have no item pictures, charges nor item details: the page
    // is there (when the setting shows it) and holds nothing.
    m_lineTabs->addTab(new QWidget, QStringLiteral("项目参数"));
  } else {
  // Quotations get pictures, the charge sheet and the item detail form as sub-tabs of 项目参数.
  m_paramTabs = new QTabWidget;
  m_paramTabs->setObjectName(QStringLiteral("pgcParams"));
  m_paramTabs->addTab(buildPictures(), QStringLiteral("项目图片"));
  m_paramTabs->addTab(buildChargePage(), QStringLiteral("附加费用"));
  // The item's fields scroll, so that they do not push the component pane aside.
  auto *detailScroll = new QScrollArea;
  detailScroll->setWidgetResizable(true);
  detailScroll->setFrameShape(QFrame::NoFrame);
  detailScroll->setWidget(buildItemDetail());
  m_paramTabs->addTab(detailScroll, QStringLiteral("项目细节"));
  m_lineTabs->addTab(m_paramTabs, QStringLiteral("项目参数"));
  }
  m_partPane = buildPartPane();
  split->addWidget(m_partPane);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  split->setSizes({560, 520});
  addBodyWidget(split, 3);
  // The settings show the item parameter page and the component pane.
  qyRunAction([&] {
    const QString p = info().setting;
    // (SysAccount.AccQuoMode would hide the pane too, but the setting decides.)
    m_partPane->setVisible(GetConfigBool(p + QStringLiteral("QP002")));
    m_lineTabs->setTabVisible(1, GetConfigBool(p + QStringLiteral("QP001")));
  });
  m_lineTabs->setCurrentIndex(0);
  // Moving to another item refreshes what depends on the current item: its pictures, the component
  // bar (stored-item rule) and the charge bar.
  connect(items(), &TqyDataSet::afterScroll, this, [this] {
    showPictures();
    updatePartBar();
    updateChargeBar();
  });
  // After the lines are read again, the item form shows the current item's values and the
  // component bar is re-evaluated.
  connect(document(), &TqyDocument::linesLoaded, this, [this] {
    if (m_itemBinder)
      m_itemBinder->load();
    updatePartBar();
  });
}

// Builds the 项目细节 page over its own binder on the items data set, with a toolbar for moving
// between items, recalculation (quotations only) and adding or deleting items. StateChanged
// decides which of these actions are enabled.
QWidget *TfrmQuote::buildItemDetail() {
  using F = TqyFormField;
  m_itemBinder = new TqyBinder(items(), this);
  auto *w = new QWidget;
  auto *v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  m_itemBar = new QToolBar(w);
  m_itemBar->setIconSize(QSize(16, 16));
  m_itemBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto add = [&](const char *name, const char *caption, std::function<void()> fn) {
    QAction *a = m_itemBar->addAction(QString::fromUtf8(caption), this, std::move(fn));
    a->setObjectName(QLatin1String(name));
  };
  add("btnItemPrior", "前项 &P", [this] { items()->prior(); });
  add("btnItemNext", "后项 &N", [this] { items()->next(); });
  add("btnItemFirst", "首项 &F", [this] { items()->first(); });
  add("btnItemLast", "末项 &L", [this] { items()->last(); });
  if (m_kind == TqyQuoKind::Quote)
    add("btnRecalc", "汇算 &S", [this] { btnRecalcClick(); });
  add("btnItemAdd", "增项 &U", [this] { btnAddLineClick(qyQuoItemsName(m_kind)); });
  add("btnItemDelete", "删项 &I", [this] { btnDeleteLineClick(qyQuoItemsName(m_kind)); });
  v->addWidget(m_itemBar);
  QList<TqyFormField> fields{
      {QStringLiteral("项目名称："), "GoodsName"},
      {QStringLiteral("项目编号："), "BillGoodsCode"},
      {QStringLiteral("项目规格："), "GoodsSpec"},
      {QStringLiteral("项目型号："), "GoodsModel"},
      {QStringLiteral("项目别名："), "QuosGoodsName"},
      {QStringLiteral("项目图号："), "ProjPicNo"},
      {QStringLiteral("项目屏号："), "ProjPinNo"},
      {QStringLiteral("项目单位："), "GoodsUnits"},
      {QStringLiteral("编  制  人："), "ProjMaker", F::Employee},
      {QStringLiteral("编制日期："), "ProjMakerDate", F::Date},
      {QStringLiteral("复  核  人："), "ProjAuditer", F::Employee},
      {QStringLiteral("复核日期："), "ProjAuditerDate", F::Date},
      {QStringLiteral("项目数量："), "QuosNumber", F::Number},
      {QStringLiteral("项目单价："), "QuosPrice", F::Number},
      {QStringLiteral("项目折扣："), "QuosDiscount", F::Number},
      {QStringLiteral("项目汇率："), "QuosExchange", F::Number},
      {QStringLiteral("项目金额："), "QuosMoney", F::Number},
      {QStringLiteral("项目税金："), "QuosTax", F::Number},
      {QStringLiteral("项目成本："), "QuosCost", F::Number},
      {QStringLiteral("项目利润："), "QuosGain", F::Number},
      {QStringLiteral("项目附件1："), "QuosFileName01", F::Text, {}, 2},
      {QStringLiteral("项目附件2："), "QuosFileName02", F::Text, {}, 2},
      {QStringLiteral("项目备注："), "QuosMemo", F::Memo, {}, 4},
  };
  // Adds a 查看 button right of each item attachment editor. It finds the editor by its field name
  // and puts the button in the column after the editor's span. An editor at column 1 spanning 2
  // columns gets its button at column 3.
  QWidget *page = formPage(fields, 4, m_itemBinder);
  // 查看 beside each attachment.
  if (auto *g = qobject_cast<QGridLayout *>(page->layout()))
    for (int i = 1; i <= 2; ++i) {
      const QString f = QStringLiteral("QuosFileName%1").arg(i, 2, 10, QLatin1Char('0'));
      auto *view = new QToolButton;
      view->setText(QStringLiteral("查看"));
      view->setObjectName(f + QStringLiteral("View"));
      // Reads the current item's path when clicked; an empty or missing path shows a message
      // instead of opening anything.
      connect(view, &QToolButton::clicked, this, [this, f] {
        const QString path = items()->text(f);
        if (path.isEmpty() || !QFileInfo::exists(path)) {
          qyInfo(QStringLiteral("附件“%1”不存在。").arg(path));
          return;
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
      });
      const int idx = g->indexOf(page->findChild<QWidget *>(f));
      int row, col, rs, cs;
      g->getItemPosition(idx, &row, &col, &rs, &cs);
      g->addWidget(view, row, col + cs);
    }
  v->addWidget(page, 1);
  return w;
}

// Two picture slots, QuosPic01 and QuosPic02, whose labels are kept in m_pictures for
// showPictures. Each slot loads on a click and clears through its context menu. The last predicate
// allows both only while editing with a current item.
QWidget *TfrmQuote::buildPictures() {
  auto *w = new QWidget;
  auto *h = new QHBoxLayout(w);
  for (int i = 0; i < 2; ++i) {
    const QString field = QStringLiteral("QuosPic%1").arg(i + 1, 2, 10, QLatin1Char('0'));
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    auto *pic = new QLabel;
    pic->setObjectName(field);
    pic->setMinimumSize(160, 120);
    pic->setAlignment(Qt::AlignCenter);
    pic->setFrameShape(QFrame::StyledPanel);
    m_pictures[i] = pic;
    auto *caption = new QLabel(QStringLiteral("数据库图片%1，单击添加，右键菜单进入清空").arg(i + 1));
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);
    v->addWidget(pic, 1);
    v->addWidget(caption);
    h->addWidget(box);
    // A click loads a picture while the document is edited; the context
    // menu clears it.
    qyWatchPicture(
        pic, TqyPictureOpen::Click, QStringLiteral("清除图片%1").arg(i + 1), [this, field] { loadPicture(field); },
        [this, field] {
          // Clearing stores a null value and redraws. Outside editing, or without a current item,
          // it does nothing.
          if (isEditing() && items()->recNo() >= 0) {
            items()->setValue(field, QVariant());
            showPictures();
          }
        },
        [this] { return isEditing() && items()->recNo() >= 0; });
  }
  return w;
}

// Whatever format the chosen file has, the image is re-encoded as PNG bytes before being stored in
// the item's field. A file that cannot be read as an image is reported and nothing changes.
void TfrmQuote::loadPicture(const QString &field) {
  if (!isEditing() || items()->recNo() < 0)
    return;
  const QString path = TqyDialogs::instance().getOpenFileName(QStringLiteral("选择图片"), QString(),
                                                              QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp *.gif)"));
  if (path.isEmpty())
    return;
  QImage img(path);
  if (img.isNull()) {
    qyError(QStringLiteral("无法读取图片“%1”。").arg(path));
    return;
  }
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  items()->setValue(field, bytes);
  showPictures();
}

// Draws both slots from the current item, scaled to the label's present size with aspect ratio
// kept. No current item, an empty field or bytes that do not decode all show the 无图片 text.
void TfrmQuote::showPictures() {
  for (int i = 0; i < 2; ++i) {
    QLabel *pic = m_pictures[i];
    if (!pic)
      continue;
    const QByteArray bytes = items()->recNo() >= 0 ? items()->value(pic->objectName()).toByteArray() : QByteArray();
    QImage img;
    if (!bytes.isEmpty())
      img.loadFromData(bytes);
    if (img.isNull()) {
      pic->setPixmap(QPixmap());
      pic->setText(QStringLiteral("（无图片）"));
    } else {
      pic->setPixmap(QPixmap::fromImage(img.scaled(pic->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
  }
}

// Builds the component pane: a toolbar holding a bold title and buttons registered in
// m_partButtons by name, above the component lines. updatePartBar and partButton look the buttons
// up by those names.
QWidget *TfrmQuote::buildPartPane() {
  const Codes c = codesOf(m_kind);
  auto *w = new QWidget;
  w->setObjectName(QStringLiteral("pnlParts"));
  auto *v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  m_partBar = new QToolBar(w);
  m_partBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto *title = new QLabel(QStringLiteral("项目构件"), m_partBar);
  title->setStyleSheet(QStringLiteral("font-weight:bold; padding: 0 4px 0 2px"));
  m_partBar->addWidget(title);
  auto add = [&](const char *name, const char *caption, QStyle::StandardPixmap icon, std::function<void()> fn,
                 bool iconOnly = false) {
    auto *b = new QToolButton(m_partBar);
    b->setObjectName(QLatin1String(name));
    b->setText(QString::fromUtf8(caption));
    // Captions for the edit buttons, icons for the rest, so the whole bar
    // fits the pane; the caption is the tool tip.
    b->setIcon(style()->standardIcon(icon));
    // The tool tip is the caption without its mnemonic marker, so "取消 &C" becomes "取消 C".
    b->setToolTip(b->text().remove(QLatin1Char('&')));
    b->setToolButtonStyle(iconOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    m_partBar->addWidget(b);
    connect(b, &QToolButton::clicked, this, std::move(fn));
    m_partButtons.insert(QLatin1String(name), b);
  };
  add("btnPartNew", "新建", QStyle::SP_FileIcon, [this] { btnPartNewClick(); });
  add("btnPartEdit", "编辑", QStyle::SP_FileDialogDetailedView, [this] { btnPartEditClick(); });
  add("btnPartDelete", "删除", QStyle::SP_TrashIcon, [this] { btnPartDeleteClick(); });
  add("btnPartCancel", "取消 &C", QStyle::SP_DialogCancelButton, [this] { btnPartCancelClick(); });
  add("btnPartSave", "保存 &S", QStyle::SP_DialogSaveButton, [this] { btnPartSaveClick(); });
  m_partBar->addSeparator();
  add("btnPartExport", "导出", QStyle::SP_DriveFDIcon, [this] { btnPartExportClick(); }, true);
  m_partBar->addSeparator();
  add("btnPartUp", "上移", QStyle::SP_ArrowUp, [this] { btnPartUpClick(); }, true);
  add("btnPartDown", "下移", QStyle::SP_ArrowDown, [this] { btnPartDownClick(); }, true);
  m_partBar->addSeparator();
  // Printing pops up the TMPonChick menu under the button, and only while printing is allowed.
  add("btnPartPrint", "打印", QStyle::SP_FileDialogContentsView, [this] {
    QToolButton *b = m_partButtons.value(QStringLiteral("btnPartPrint"));
    if (m_partPrintMenu && m_partPrintAllowed)
      m_partPrintMenu->popup(b->mapToGlobal(QPoint(0, b->height())));
  }, true);
  v->addWidget(m_partBar);
  v->addWidget(lineArea(qyQuoPartsName(m_kind)), 1);
  m_partPrint = new TMPonChick(this, m_kind == TqyQuoKind::Quote ? 6 : 18);
  m_partPrintMenu = new QMenu(this);
  // The print menu is filled and the print permission checked once, here, so a later change of
  // permission does not affect an open window.
  qyRunAction([&] {
    m_partPrint->qyPMCreate(m_partPrintMenu, this);
    m_partPrintAllowed = !qyCheckAuthority(c.partPrint, false);
  });
  return w;
}

QToolButton *TfrmQuote::partButton(const QString &name) const { return m_partButtons.value(name); }

// --- states -----------------------------------------------------------------------

void TfrmQuote::StateChanged() {
  // Runs on each state change. It refreshes the contract panes' and the charge sheet's buttons,
  // then makes the item form follow the header's edit state. The five goods fields stay read-only,
  // because they come from the goods picker.
  for (TqyDetailPane *p : {m_payPane, m_warningPane})
    if (p)
      p->updateButtons();
  updateChargeBar();
  // The item detail page: the goods fields stay read-only; the others follow the header.
  if (m_itemBinder) {
    m_itemBinder->setReadOnly(!isEditing());
    for (const char *f : {"GoodsName", "BillGoodsCode", "GoodsSpec", "GoodsModel", "GoodsUnits"})
      m_itemBinder->setReadOnly(QLatin1String(f), true);
  }
  // While the header is edited, only 增项 and 删项 are enabled. Otherwise only movement and 汇算 are, so
  // items are added or removed only inside an edit.
  if (m_itemBar)
    for (QAction *a : m_itemBar->actions()) {
      const bool lineAction = a->objectName() == QLatin1String("btnItemAdd") || a->objectName() == QLatin1String("btnItemDelete");
      a->setEnabled(isEditing() ? lineAction : !lineAction);
    }
  updatePartBar();
}

// The bar is enabled while the pane itself edits, or when the header and the charge sheet are both
// idle and the document has items. Within an enabled bar, 新建 and 删除 are always on. 取消/保存 are on
// only while editing; 编辑, 上移, 下移 and 导出 only while not; 打印 needs both idle and permission.
void TfrmQuote::updatePartBar() {
  if (!m_partBar || !document())
    return;
  // The pane works on stored items only, while the header is not edited.
  const bool any = items()->recordCount() > 0;
  m_partBar->setEnabled(m_partEditing || (!isEditing() && !m_chargeEditing && any));
  const bool e = m_partEditing;
  for (const char *n : {"btnPartNew", "btnPartDelete"})
    m_partButtons.value(QLatin1String(n))->setEnabled(true);
  m_partButtons.value(QStringLiteral("btnPartCancel"))->setEnabled(e);
  m_partButtons.value(QStringLiteral("btnPartSave"))->setEnabled(e);
  for (const char *n : {"btnPartEdit", "btnPartUp", "btnPartDown", "btnPartExport"})
    m_partButtons.value(QLatin1String(n))->setEnabled(!e);
  m_partButtons.value(QStringLiteral("btnPartPrint"))->setEnabled(!e && m_partPrintAllowed);
}

// Switches the component pane's edit state. The detail's edit state follows it, and the toolbar,
// header pages, item bar, item grid and line tabs are frozen while the component grid alone
// accepts input.
void TfrmQuote::setPartEditing(bool on) {
  m_partEditing = on;
  document()->setDetailEditing(qyQuoPartsName(m_kind), on);
  // While the pane is edited the rest of the editor waits.
  toolBar()->setEnabled(!on);
  pages()->setEnabled(!on);
  if (m_itemBar)
    m_itemBar->setEnabled(!on);
  if (TqyDBGrid *g = itemGrid())
    g->setEnabled(!on);
  if (m_lineTabs)
    m_lineTabs->tabBar()->setEnabled(!on);
  if (TqyDBGrid *g = partGrid())
    g->setEditable(on);
  updatePartBar();
}

// --- header hooks ----------------------------------------------------------------------

void TfrmQuote::FillDefaults() {
  // A new document takes the kind's flag unless recNo() supplies a BillCaption. Its discount
  // starts at 1.0, the value addGoodsLine hands on to new lines.
  cds()->setValue(QStringLiteral("QuoFlag"), recNo()->BillCaption.isEmpty() ? info().flag : recNo()->BillCaption);
  cds()->setValue(QStringLiteral("QuoDiscount"), 1.0);
}

// Stamps the updater with the operator and the business date, or today when no business date is
// set. It then reloads the binder so that the read-only stamp fields show the new values.
void TfrmQuote::AfterEditStarted() {
  cds()->setValue(QStringLiteral("QuoUpDateMen"), frmDM->op.OperatorName);
  cds()->setValue(QStringLiteral("QuoUpDateDate"),
                  frmDM->op.BusinessDate.isValid() ? frmDM->op.BusinessDate.date() : QDate::currentDate());
  binder()->load();
}

// ok is set only at the end of the lambda, so each early return (unknown partner, failed price
// check) and each exception inside it blocks the save. ran is false when qyRunAction caught a
// failure.
bool TfrmQuote::ValidateSave() {
  bool ok = false;
  const bool ran = qyRunAction([&] {
    const QString name = cds()->text(QStringLiteral("ClientName")).trimmed();
    if (!RecordExists(QStringLiteral("TClient"), QStringLiteral("ClientName"), name)) {
      qyInfo(QStringLiteral("往来资料中不存在您输入的对方单位名称！"));
      return;
    }
    // A name typed (not chosen) names its partner: the code follows it, so
    // that the document does not keep showing the previous partner.
    const QString current = qyScalar(QStringLiteral("select ClientName from TClient where ClientCode=?"),
                                     {cds()->value(QStringLiteral("BillClientCode"))})
                                .toString();
    // When the typed name differs from the current partner's name, the code moves to the partner
    // with the lowest ClientID of that name and the printed partner columns are read again. Typing
    // "Y" over partner "X" therefore switches the document to Y's code.
    if (current != name) {
      cds()->setValue(QStringLiteral("BillClientCode"),
                      qyScalar(QStringLiteral("select ClientCode from TClient where ClientName=? order by ClientID"), {name}));
      readPartnerColumns();
    }
    // With setting Y01QP006 on, quotations check their item prices. The grid's open edit is
    // committed first, so the value still being typed is checked too.
    if (m_kind == TqyQuoKind::Quote && GetConfigBool(QStringLiteral("Y01QP006"))) {
      if (TqyDBGrid *g = itemGrid())
        g->commitEdit();
      const QString why = CheckPrice(*items());
      if (!why.isEmpty()) {
        qyInfo(why);
        return;
      }
    }
    // An emptied date of a stored document keeps its stored value.
    const int row = cds()->currentSourceRow();
    if (cds()->sourceStatus(row) != TqyDataSet::Inserted)
      for (const QString &f : kDateFields) {
        const int col = cds()->fieldIndex(f);
        if (col >= 0 && cds()->value(col).isNull() && !cds()->storedValue(row, col).isNull())
          cds()->setValue(col, cds()->storedValue(row, col));
      }
    ok = true;
  });
  return ran && ok;
}

// Runs inside the save's transaction after the header and the items are written. A formula failure
// therefore fails the whole save. The false here and the true in btnPartSaveClick are its two
// calls.
void TfrmQuote::SaveExtra() {
  // Inside the save's transaction, after the header and the items.
  qyApplyLineFormula(m_kind, cds()->text(QStringLiteral("QuoACode")), false);
}

// The formula changed stored items, so the document is read again. The previous item position is
// clamped to the new count: position 5 with three items left becomes 2.
void TfrmQuote::AfterSave() {
  // The formula changed the stored items: read them again, at the same place.
  const int at = items()->recNo();
  QString err;
  if (!document()->reload(&err))
    qyError(err);
  if (at >= 0)
    items()->setRecNo(qMin(at, items()->recordCount() - 1));
  binder()->load();
}

// Audit and unaudit need the document's code to be stored; a failed lookup blocks the audit
// without the message.
bool TfrmQuote::ValidateAudit() {
  bool stored = false;
  if (!qyRunAction([&] { stored = CheckQuoACode(cds()->text(QStringLiteral("QuoACode"))); }))
    return false;
  if (!stored)
    qyInfo(QStringLiteral("单据未保存，不能审核或反审核。"));
  return stored;
}

void TfrmQuote::AfterScroll() {
  if (m_itemBinder)
    m_itemBinder->load();
  updatePartBar();
}

// Copies the stored document (not the typed input) into a new, saved document of the target kind.
// Components come along only when requested and the source is a quotation. Returns false for an
// unsaved document or a failed copy.
bool TfrmQuote::copyBill(TqyQuoKind target, bool withComponents) {
  const QString code = cds()->text(QStringLiteral("QuoACode"));
  if (code.isEmpty() || mode() == NewRecord)
    return false; // nothing stored to copy
  QString copy;
  if (!qyRunAction([&] {
        copy = CopyBill(*document(), target, code, withComponents && m_kind == TqyQuoKind::Quote, *recNo());
      }))
    return false;
  qyInfo(QStringLiteral("单据已复制并保存。"));
  // A copy of the other kind lives in the other module's list, so this list is not refreshed.
  if (target != m_kind) {
    qyInfo(m_kind == TqyQuoKind::Quote ? QStringLiteral("当前单据已经复制为合同，请转到合同模块查看！")
                                       : QStringLiteral("当前单据已经复制为报价单，请转到报价模块查看！"));
    return true;
  }
  // While editing, the list is left alone so that the edit goes on. Otherwise the list is
  // refreshed and the copy becomes current through its code.
  if (isEditing())
    return true; // the edit goes on; the copy is in the list at the next refresh
  if (!cds()->refresh())
    qyError(cds()->lastError());
  else
    cds()->locate(QStringLiteral("QuoACode"), copy);
  return true;
}

// Only while editing. Copies the six partner and contact fields from the chooser's map, where a
// missing key gives a null value, then refreshes the printed partner columns and the widgets.
void TfrmQuote::SetPartner(const QVariantMap &v) {
  if (!isEditing())
    return;
  for (const char *f : {"ClientName", "BillClientCode", "QuoClientContact", "QuoClientContactMP", "QuoClientTel", "QuoClientFax"})
    cds()->setValue(QLatin1String(f), v.value(QLatin1String(f)));
  qyRunAction([&] { readPartnerColumns(); });
  binder()->load();
}

// Reads the printed partner columns for the current BillClientCode. An unknown code sets them to
// null, and columns the data set lacks are skipped. execOrThrow can throw, so callers run it
// inside qyRunAction.
void TfrmQuote::readPartnerColumns() {
  TqyQuery q;
  q.execOrThrow(QStringLiteral("select ") + kPartnerColumns.join(QLatin1Char(',')) +
                    QStringLiteral(" from TClient where ClientCode=?"),
                {cds()->value(QStringLiteral("BillClientCode"))});
  const bool found = q.next();
  for (int i = 0; i < kPartnerColumns.size(); ++i)
    if (cds()->hasField(kPartnerColumns[i]))
      cds()->setValue(kPartnerColumns[i], found ? q.value(i) : QVariant());
}

// Opens the header attachment of field with the desktop's default application, after checking that
// the file exists.
void TfrmQuote::openAttachment(const QString &field) {
  const QString path = cds()->text(field);
  if (path.isEmpty() || !QFileInfo::exists(path)) {
    qyInfo(QStringLiteral("附件“%1”不存在。").arg(path));
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// --- goods --------------------------------------------------------------------------

QString TfrmQuote::goodsTarget() const {
  // The component pane's edit wins over the header's. When neither edits, the empty name tells
  // callers that no lines take goods.
  if (m_partEditing)
    return qyQuoPartsName(m_kind);
  if (isEditing())
    return qyQuoItemsName(m_kind);
  return {};
}

// Adds picked goods to the lines that are being edited and posts the line, returning the post's
// result. It fails when nothing edits or a new line cannot be appended.
bool TfrmQuote::addGoodsLine(const QVariantMap &goods) {
  const QString target = goodsTarget();
  if (target.isEmpty())
    return false;
  TqyDataSet *ds = document()->detail(target);
  // A new line that names nothing yet (the one 增项 or Insert just made, from
  // whose goods cell the picker was opened) takes the goods; other goods
  // come as new lines.
  const bool blank = ds->recNo() >= 0 && !stored(ds->value(QStringLiteral("QuosItemID"))) &&
                     ds->text(QStringLiteral("BillGoodsCode")).isEmpty() &&
                     ds->text(QStringLiteral("QuosGoodsName")).isEmpty();
  // A current line with an unstored id, no goods code and no alias is reused, so that the empty
  // line from which the picker was opened takes the first goods. Every other pick appends a new
  // line.
  if (!blank && !document()->appendLine(target))
    return false;
  qyFillLineFromGoods(ds, goods, m_kind, target == qyQuoItemsName(m_kind), cds()->value(QStringLiteral("QuoDiscount")).toDouble());
  return ds->post();
}

namespace {
// A goods cell: the goods code or name, or a column whose button picks goods.
bool isGoodsColumn(const TDicGridColumn *c) {
  // Button styles 18 and 23 are the goods cells' drop-down and catalogue button, as set up in
  // buildGoodsPickers. Otherwise the goods code and name columns count, by field name in any
  // letter case.
  if (!c)
    return false;
  if (c->ButtonStyle == 18 || c->ButtonStyle == 23)
    return true;
  for (const char *f : {"BillGoodsCode", "GoodsCode", "GoodsName"})
    if (c->FieldName.compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}
} // namespace

void TfrmQuote::buildGoodsPickers() {
  // The type shown beside a project item follows its goods (chosen in the
  // line drop-down, which fills the goods fields only, or typed).
  connect(items(), &TqyDataSet::fieldChanged, this, [this](int col) {
    TqyDataSet *ds = items();
    if (col < 0 || col != ds->fieldIndex(QStringLiteral("BillGoodsCode")) || !ds->hasField(QStringLiteral("TypeName")))
      return;
    qyRunAction([&] {
      ds->setValue(QStringLiteral("TypeName"),
                   qyScalar(QStringLiteral("select b.TypeName from TGoods join DicType b on b.TypeGroup=? and "
                                           "b.TypeCode=TGoods.GoodsType where TGoods.GoodsCode=?"),
                            {QStringLiteral("商品"), ds->value(col)}));
    });
  });
  // The same pickers are set up for the item grid and the component grid; a grid that does not
  // exist is skipped.
  for (const bool components : {false, true}) {
    TqyDBGrid *g = components ? partGrid() : itemGrid();
    if (!g)
      continue;
    // The line drop-down of the goods cells (button style 18).
    g->setDropDownForm(QString(), [] { return new TfrmChooseGoodsForBill; });
    // The cell button of the goods code (style 23) and F4 on a goods cell
    // open the catalogue picker.
    connect(g, &TqyDBGrid::editButtonClick, this, [this, g, components](const QString &field) {
      if (isGoodsColumn(g->column(g->columnOfField(field))))
        openGoodsPicker(components);
    });
    // F4 is scoped to the grid and its children, so it opens the picker only from a goods column
    // of the grid that has focus.
    auto *f4 = new QShortcut(QKeySequence(Qt::Key_F4), g, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f4, &QShortcut::activated, this, [this, g, components] {
      if (isGoodsColumn(g->column(g->currentIndex().column())))
        openGoodsPicker(components);
    });
  }
}

// Names the picker's mode from kind and line set. Quotation components give
// "UsedForQuoteTQuoItems"; contract items give "UsedForPactTQuoItem".
QString TfrmQuote::goodsPickerMode(bool components) const {
  return QStringLiteral("UsedFor%1TQuoItem%2")
      .arg(m_kind == TqyQuoKind::Quote ? QStringLiteral("Quote") : QStringLiteral("Pact"),
           components ? QStringLiteral("s") : QString());
}

// Opens the modal catalogue picker only when the requested lines are the ones goodsTarget says
// take goods. Any open cell edit is committed first, and focus returns to those lines afterwards.
bool TfrmQuote::openGoodsPicker(bool components) {
  // The lines being edited take goods: the items with the document, the
  // components with their pane.
  if (goodsTarget() != (components ? qyQuoPartsName(m_kind) : qyQuoItemsName(m_kind)))
    return false;
  TqyDBGrid *g = components ? partGrid() : itemGrid();
  if (g)
    g->commitEdit();
  TfrmChooseGoodsByFrom w(this, goodsPickerMode(components), this);
  w.exec();
  if (g)
    focusLine(components ? qyQuoPartsName(m_kind) : qyQuoItemsName(m_kind));
  return true;
}

// Insert on components appends only while the pane edits. On items it falls to the base handling
// only while the pane does not edit, so the two editors never add lines at the same time.
void TfrmQuote::LineInsertKey(const QString &name) {
  if (name == qyQuoPartsName(m_kind)) {
    // Components are added while their pane is edited.
    if (m_partEditing && document()->appendLine(name))
      focusLine(name);
    return;
  }
  if (!m_partEditing)
    TfrmModule::LineInsertKey(name);
}

// Delete follows the same split as Insert: components only through the pane's delete while
// editing, other lines through the base while the pane is idle.
void TfrmQuote::LineDeleteKey(const QString &name) {
  if (name == qyQuoPartsName(m_kind)) {
    if (m_partEditing)
      btnPartDeleteClick();
    return;
  }
  if (!m_partEditing)
    TfrmModule::LineDeleteKey(name);
}

// --- the component pane -----------------------------------------------------------------

bool TfrmQuote::stored(const QVariant &key) const { return isStoredKey(key); }

// Inside an edit, 新建 only appends. To start an edit it needs permission, at least one item, and a
// current item that is stored, because components hang on the stored item id.
void TfrmQuote::btnPartNewClick() {
  if (m_partEditing) {
    document()->appendLine(qyQuoPartsName(m_kind));
    return;
  }
  if (qyCheckAuthority(codesOf(m_kind).partNew, true))
    return;
  if (items()->recordCount() == 0) {
    qyInfo(QStringLiteral("当前单据没有项目明细，不能添加项目构件。"));
    return;
  }
  if (!stored(items()->value(QStringLiteral("QuosItemID")))) {
    qyInfo(QStringLiteral("当前项目尚未保存，请先保存单据再添加项目构件。"));
    return;
  }
  setPartEditing(true);
  document()->appendLine(qyQuoPartsName(m_kind));
}

// Editing needs permission and at least one component; it puts the pane and the current component
// into edit.
void TfrmQuote::btnPartEditClick() {
  if (qyCheckAuthority(codesOf(m_kind).partEdit, true))
    return;
  if (parts()->recordCount() == 0) {
    qyInfo(QStringLiteral("当前单据没项目构件，不能进行编辑操作。"));
    return;
  }
  setPartEditing(true);
  parts()->edit();
}

// Removes the current component from the detail only. The removal is written by the pane's 保存 and
// undone by 取消, which is why the pane is put into its edit state.
void TfrmQuote::btnPartDeleteClick() {
  if (qyCheckAuthority(codesOf(m_kind).partDelete, true))
    return;
  if (parts()->recordCount() == 0)
    return;
  // The component goes with the pane's 保存 (取消 brings it back).
  if (TqyDBGrid *g = partGrid())
    g->commitEdit();
  document()->deleteLine(qyQuoPartsName(m_kind));
  if (!m_partEditing)
    setPartEditing(true);
}

// Commits the grid's open cell first so that the cancel also discards that input, then drops every
// unsaved change to the components.
void TfrmQuote::btnPartCancelClick() {
  if (TqyDBGrid *g = partGrid())
    g->commitEdit();
  document()->cancelDetail(qyQuoPartsName(m_kind));
  setPartEditing(false);
}

// Writes the components and applies the component formula in one transaction. On failure the pane
// stays in edit with the typed input.
bool TfrmQuote::btnPartSaveClick() {
  if (!m_partEditing)
    return false;
  if (TqyDBGrid *g = partGrid())
    g->commitEdit();
  const int at = parts()->recNo();
  const QString code = cds()->text(QStringLiteral("QuoACode"));
  const bool ok = qyRunAction([&] {
    TqyTransaction tx;
    QString e;
    if (!tx.begin(&e))
      throw TqyDbError(e);
    document()->saveDetail(qyQuoPartsName(m_kind));
    qyApplyLineFormula(m_kind, code, true);
    if (!tx.commit(&e))
      throw TqyDbError(e);
  });
  if (!ok)
    return false; // the pane stays in its edit state with the input
  // The formula's values, read again at the same place.
  document()->cancelDetail(qyQuoPartsName(m_kind));
  if (at >= 0 && parts()->recordCount() > 0)
    parts()->setRecNo(qMin(at, parts()->recordCount() - 1));
  setPartEditing(false);
  // A quotation then recalculates the current item, so that it reflects its changed components.
  if (m_kind == TqyQuoKind::Quote)
    btnRecalcClick();
  return true;
}

// Quotations only, with a current stored item and the recalc permission. The result is written as
// stored values, so the item shows the new price, money, cost and unit cost without becoming a
// pending change.
bool TfrmQuote::btnRecalcClick() {
  if (m_kind != TqyQuoKind::Quote || items()->recNo() < 0)
    return false;
  if (qyCheckAuthority(codesOf(m_kind).recalc, true))
    return false;
  const QVariant id = items()->value(QStringLiteral("QuosItemID"));
  if (!stored(id))
    return false;
  return qyRunAction([&] {
    const TqyProjectRecalc r = qyRecalcProjectItem(cds()->text(QStringLiteral("QuoACode")), id,
                                                   items()->value(QStringLiteral("QuosNumber")).toDouble());
    // The item shows what was stored (no pending change).
    const int row = items()->currentSourceRow();
    items()->setStoredValue(row, items()->fieldIndex(QStringLiteral("QuosPrice")), r.price);
    items()->setStoredValue(row, items()->fieldIndex(QStringLiteral("QuosMoney")), r.money);
    items()->setStoredValue(row, items()->fieldIndex(QStringLiteral("QuosCost")), r.cost);
    items()->setStoredValue(row, items()->fieldIndex(QStringLiteral("QuosInPrice")), r.unitCost);
    if (m_itemBinder)
      m_itemBinder->load();
  });
}

// Components move only while the pane is idle; the move goes through the base line methods.
bool TfrmQuote::btnPartUpClick() { return !m_partEditing && btnLineUpClick(qyQuoPartsName(m_kind)); }
bool TfrmQuote::btnPartDownClick() { return !m_partEditing && btnLineDownClick(qyQuoPartsName(m_kind)); }

// Exports the component grid as shown, titled after the kind.
void TfrmQuote::btnPartExportClick() {
  if (TqyDBGrid *g = partGrid())
    ExportGrid(g, m_kind == TqyQuoKind::Quote ? QStringLiteral("报价项目构件明细表") : QStringLiteral("合同项目构件明细表"));
}

// --- the additional-charge sheet ---------------------------------------------------------

namespace {
// The sheet's fields of row n: amount, rate (rows with one), remark.
QString amountField(int n) { return n == 1 ? QStringLiteral("QuosCost") : QStringLiteral("PP%1Money").arg(n); }
// Rows 2, 3, 6, 7, 9 and 10 have a rate field PP<n> beside their source. The amount of row 1 is
// QuosCost and of row n > 1 PP<n>Money, so row 5 uses PP5Money.
bool hasRate(int n) { return n == 2 || n == 3 || n == 6 || n == 7 || n == 9 || n == 10; }
// Row 3 gives "Remark03".
QString remarkField(int n) { return QStringLiteral("Remark%1").arg(n, 2, 10, QLatin1Char('0')); }
// The charge permissions append one digit: "2" for new, "3" edit, "4" delete, "5" rates, "6"
// calculate. kChargeCode + "2" is "Y02Y01A5B02".
const QString kChargeCode = QStringLiteral("Y02Y01A5B0");
} // namespace

TqyDataSet *TfrmQuote::charge() const { return document()->detail(qyQuoChargeName()); }

// Builds the sheet: a toolbar over an 11-row grid with a header row, and per row the caption,
// source, amount and remark, all bound through the sheet's own binder. It starts read-only through
// setChargeEditing(false).
QWidget *TfrmQuote::buildChargePage() {
  auto *w = new QWidget;
  w->setObjectName(QStringLiteral("pnlCharge"));
  auto *v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  m_chargeBar = new QToolBar(w);
  m_chargeBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto add = [&](const char *name, const char *caption, std::function<void()> fn) {
    auto *b = new QToolButton(m_chargeBar);
    b->setObjectName(QLatin1String(name));
    b->setText(QString::fromUtf8(caption));
    b->setAutoRaise(true);
    QAction *a = m_chargeBar->addWidget(b);
    connect(b, &QToolButton::clicked, this, std::move(fn));
    m_chargeButtons.insert(QLatin1String(name), b);
    return a;
  };
  add("btnChargeNew", "新建 &N", [this] { btnChargeNewClick(); });
  add("btnChargeEdit", "编辑 &E", [this] { btnChargeEditClick(); });
  add("btnChargeDelete", "删除 &D", [this] { btnChargeDeleteClick(); });
  // 取消 is hidden; btnChargeCancelClick still works when called directly.
  add("btnChargeCancel", "取消 &C", [this] { btnChargeCancelClick(); })->setVisible(false);
  add("btnChargeSave", "保存 &S", [this] { btnChargeSaveClick(); });
  add("btnChargeRate", "费率 &Y", [this] { btnChargeRateClick(); });
  add("btnChargeCalc", "汇算 &S", [this] { btnChargeCalcClick(); });
  v->addWidget(m_chargeBar);
  m_chargeBinder = new TqyBinder(charge(), this);
  auto *sheet = new QWidget;
  auto *g = new QGridLayout(sheet);
  g->setVerticalSpacing(2);
  int col = 0;
  for (const char *h : {"项      目", "来      源", "金      额", "备      注"}) {
    auto *l = new QLabel(QString::fromUtf8(h));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("font-weight:bold"));
    g->addWidget(l, 0, col++);
  }
  // Numeric fields get a double validator and right alignment; text fields are plain.
  auto edit = [&](const QString &field, bool number) {
    auto *e = new QLineEdit;
    e->setObjectName(field);
    if (number) {
      e->setValidator(new QDoubleValidator(e));
      e->setAlignment(Qt::AlignRight);
    }
    m_chargeBinder->bind(e, field);
    return e;
  };
  for (int n = 1; n <= 11; ++n) {
    auto *name = new QLabel;
    name->setObjectName(QStringLiteral("lblFjXM%1").arg(n, 2, 10, QLatin1Char('0')));
    m_chargeNames << name;
    g->addWidget(name, n, 0);
    auto *source = new QWidget;
    auto *h = new QHBoxLayout(source);
    h->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel;
    text->setObjectName(QStringLiteral("lblFjLY%1").arg(n, 2, 10, QLatin1Char('0')));
    m_chargeSources << text;
    h->addWidget(text);
    if (hasRate(n)) {
      QLineEdit *rate = edit(QStringLiteral("PP%1").arg(n), true);
      rate->setMaximumWidth(70);
      h->addWidget(rate);
    }
    // Row 4's source is the housing text with a chooser button, so FitFjCaption leaves that row's
    // source label empty.
    if (n == 4) {
      h->addWidget(edit(QStringLiteral("KeTi"), false), 1);
      m_housingButton = new QToolButton;
      m_housingButton->setObjectName(QStringLiteral("btnHousing"));
      m_housingButton->setText(QStringLiteral("…"));
      m_housingButton->setToolTip(QStringLiteral("选择壳体"));
      connect(m_housingButton, &QToolButton::clicked, this, [this] { btnHousingClick(); });
      h->addWidget(m_housingButton);
    } else {
      h->addStretch();
    }
    g->addWidget(source, n, 1);
    g->addWidget(edit(amountField(n), true), n, 2);
    g->addWidget(edit(remarkField(n), false), n, 3);
  }
  g->setColumnStretch(1, 2);
  g->setColumnStretch(2, 1);
  g->setColumnStretch(3, 2);
  // The stretch on row 12, below the last data row, keeps the rows at the top.
  g->setRowStretch(12, 1);
  auto *scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(sheet);
  v->addWidget(scroll, 1);
  FitFjCaption();
  setChargeEditing(false);
  // Another sheet becoming current reloads the widgets and the toolbar state.
  connect(charge(), &TqyDataSet::afterScroll, this, [this] {
    m_chargeBinder->load();
    updateChargeBar();
  });
  return w;
}

QWidget *TfrmQuote::chargeField(const QString &field) const { return m_chargeBinder ? m_chargeBinder->widget(field) : nullptr; }

// Row captions and sources come from qyFjCaptions. A list shorter than 11 yields default rows, so
// the missing captions stay empty.
void TfrmQuote::FitFjCaption() {
  if (m_chargeNames.isEmpty())
    return;
  qyRunAction([&] {
    const QList<TqyFjRow> rows = qyFjCaptions();
    for (int n = 1; n <= 11; ++n) {
      m_chargeNames[n - 1]->setText(rows.value(n - 1).name);
      m_chargeSources[n - 1]->setText(n == 4 ? QString() : rows.value(n - 1).source);
    }
  });
}

// Rows are numbered 1 to 11; any other number gives an empty string because value() returns null
// outside the list.
QString TfrmQuote::chargeRowCaption(int row) const { return m_chargeNames.value(row - 1) ? m_chargeNames[row - 1]->text() : QString(); }
QString TfrmQuote::chargeRowSource(int row) const { return m_chargeSources.value(row - 1) ? m_chargeSources[row - 1]->text() : QString(); }

// The captions are read again on each show, so that rate settings changed elsewhere appear when
// the window is shown next.
void TfrmQuote::showEvent(QShowEvent *e) {
  TfrmModule::showEvent(e);
  FitFjCaption();
}

// Switches the sheet's edit state. It also reuses lockForPane to freeze the rest of the window and
// locks both tab bars so that the sheet's page stays in view.
void TfrmQuote::setChargeEditing(bool on) {
  m_chargeEditing = on;
  if (document() && charge())
    document()->setDetailEditing(qyQuoChargeName(), on);
  if (m_chargeBinder)
    m_chargeBinder->setReadOnly(!on);
  lockForPane(on);
  if (m_lineTabs)
    m_lineTabs->tabBar()->setEnabled(!on);
  if (m_paramTabs)
    m_paramTabs->tabBar()->setEnabled(!on);
  updateChargeBar();
}

// The bar is usable while the sheet edits, or for a stored current item when the header and the
// component pane are both idle. New and Edit are offered outside editing; all other actions only
// inside.
void TfrmQuote::updateChargeBar() {
  if (!m_chargeBar)
    return;
  // A sheet belongs to a stored project item, while nothing else is edited.
  const bool item = items()->recNo() >= 0 && stored(items()->value(QStringLiteral("QuosItemID")));
  m_chargeBar->setEnabled(m_chargeEditing || (item && !isEditing() && !m_partEditing));
  const bool e = m_chargeEditing;
  for (const char *n : {"btnChargeDelete", "btnChargeCancel", "btnChargeSave", "btnChargeRate", "btnChargeCalc"})
    m_chargeButtons.value(QLatin1String(n))->setEnabled(e);
  for (const char *n : {"btnChargeNew", "btnChargeEdit"})
    m_chargeButtons.value(QLatin1String(n))->setEnabled(!e);
  if (m_housingButton)
    m_housingButton->setEnabled(e);
}

// The order matters: before changes the sheet, the pending row is posted, the detail is saved,
// after works on the saved sheet, then the commit. Any throw rolls it back, and the sheet is not
// reread, so the input remains.
bool TfrmQuote::saveCharge(const std::function<void()> &before, const std::function<void()> &after) {
  // Writes the sheet (after `before` changed it, before `after` ran on the
  // stored sheet, both inside the transaction) and reads it again; on an
  // error nothing is written and the sheet keeps what was typed.
  if (!qyRunAction([&] {
        TqyTransaction tx;
        QString e;
        if (!tx.begin(&e))
          throw TqyDbError(e);
        if (before)
          before();
        if (charge()->isEditing() && !charge()->post())
          throw TqyDbError(charge()->lastError());
        document()->saveDetail(qyQuoChargeName());
        if (after)
          after();
        if (!tx.commit(&e))
          throw TqyDbError(e);
      }))
    return false;
  document()->cancelDetail(qyQuoChargeName());
  m_chargeBinder->load();
  return true;
}

// Quotations only, outside every edit, with permission and a stored current item. Creates the
// sheet if the item has none, with all 11 amounts at 0. The default rates then overwrite matching
// fields, and all of it is saved before editing starts.
void TfrmQuote::btnChargeNewClick() {
  if (m_kind != TqyQuoKind::Quote || m_chargeEditing || isEditing())
    return;
  if (qyCheckAuthority(kChargeCode + QStringLiteral("2"), true))
    return;
  if (items()->recNo() < 0 || !stored(items()->value(QStringLiteral("QuosItemID"))))
    return; // an item never stored has no sheet
  const bool ok = saveCharge([this] {
    if (charge()->recordCount() == 0) {
      if (!document()->appendLine(qyQuoChargeName()))
        throw TqyDbError(QStringLiteral("不能为当前项目新建附加费用。"));
      for (int n = 1; n <= 11; ++n)
        charge()->setValue(amountField(n), 0.0);
    }
    // The default rate set, over whatever the sheet had.
    const QVariantMap rates = qyDefaultRates();
    for (auto it = rates.constBegin(); it != rates.constEnd(); ++it)
      charge()->setValue(it.key(), it.value());
  });
  if (ok)
    setChargeEditing(true);
}

// Edits the single sheet directly. With zero sheets, or more than one, it goes through 新建, which
// creates a missing sheet and applies the default rates.
void TfrmQuote::btnChargeEditClick() {
  if (m_kind != TqyQuoKind::Quote || m_chargeEditing || isEditing())
    return;
  if (qyCheckAuthority(kChargeCode + QStringLiteral("3"), true))
    return;
  if (charge()->recordCount() != 1) {
    btnChargeNewClick();
    return;
  }
  setChargeEditing(true);
  charge()->edit();
}

// After confirmation, drops any pending edit, removes the sheet and saves at once. The edit state
// ends only if that save succeeded.
void TfrmQuote::btnChargeDeleteClick() {
  if (!m_chargeEditing || qyCheckAuthority(kChargeCode + QStringLiteral("4"), true))
    return;
  if (!qyAsk(QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？")))
    return;
  if (saveCharge([this] {
        if (charge()->isEditing())
          charge()->cancel();
        if (charge()->recordCount() > 0)
          document()->deleteLine(qyQuoChargeName());
      }))
    setChargeEditing(false);
}

// Discards unsaved sheet changes and leaves the edit state without writing.
void TfrmQuote::btnChargeCancelClick() {
  if (!m_chargeEditing)
    return;
  document()->cancelDetail(qyQuoChargeName());
  m_chargeBinder->load();
  setChargeEditing(false);
}

// Saves the sheet and leaves the edit state only on success; a failed save keeps it in edit.
bool TfrmQuote::btnChargeSaveClick() {
  if (!m_chargeEditing || !saveCharge({}))
    return false;
  setChargeEditing(false);
  return true;
}

// Needs the rate permission. A cancelled chooser or an empty choice changes nothing.
void TfrmQuote::btnChargeRateClick() {
  if (!m_chargeEditing || qyCheckAuthority(kChargeCode + QStringLiteral("5"), true))
    return;
  TfrmFjCalc w(this);
  w.setChooseMode(true);
  if (w.exec() == QDialog::Accepted && !w.chosen().isEmpty())
    applyRateSet(w.chosen());
}

// Copies only the fields listed by qyChosenRateFields from the chosen set, matching names in any
// letter case. It saves immediately and stays in edit.
bool TfrmQuote::applyRateSet(const QVariantMap &set) {
  if (!m_chargeEditing || charge()->recNo() < 0)
    return false;
  return saveCharge([&] {
    for (const QString &f : qyChosenRateFields())
      for (auto it = set.constBegin(); it != set.constEnd(); ++it)
        if (it.key().compare(f, Qt::CaseInsensitive) == 0)
          charge()->setValue(f, it.value());
  });
}

// Sets row 1's amount from the item's component cost, saves the sheet, then runs qyCalcPlusCharge
// on it within the same transaction. The sheet id is read before the save.
bool TfrmQuote::btnChargeCalcClick() {
  if (!m_chargeEditing || charge()->recNo() < 0)
    return false;
  if (qyCheckAuthority(kChargeCode + QStringLiteral("6"), true))
    return false;
  const QVariant item = items()->value(QStringLiteral("QuosItemID"));
  // Row (1) from the components, the sheet stored, then the chain on it.
  const QVariant sheet = charge()->value(QStringLiteral("PcID"));
  return saveCharge([&] { charge()->setValue(QStringLiteral("QuosCost"), ProjCost(item)); },
                    [&] { qyCalcPlusCharge(sheet); });
}

// Only while the sheet edits; an accepted housing choice fills row 4.
void TfrmQuote::btnHousingClick() {
  if (!m_chargeEditing)
    return;
  TfrmKeTi w(this);
  w.setChooseMode(true);
  if (w.exec() == QDialog::Accepted)
    applyHousing(w.chosenText(), w.chosenPrice());
}

// Puts the housing text and price into row 4 (PP4Money is amountField(4)). Unlike the rate
// actions, nothing is saved until 保存.
void TfrmQuote::applyHousing(const QString &text, double price) {
  if (!m_chargeEditing || charge()->recNo() < 0)
    return;
  charge()->setValue(QStringLiteral("KeTi"), text);
  charge()->setValue(QStringLiteral("PP4Money"), price);
  m_chargeBinder->load();
}

// The filter dialog works with this window and the kind, running modally.
void TfrmQuote::btnLocateClick() {
  TfrmFilterQuote w(m_kind, this, this);
  w.exec();
}

// Registers the windows by class name. Quotation and contract tabs are the same class, built with
// their kind; the warning dialog runs modally each time it is opened.
void registerSalesWindows() {
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmQuote"), [](QWidget *p) { return new TfrmQuote(TqyQuoKind::Quote, p); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmPact"), [](QWidget *p) { return new TfrmQuote(TqyQuoKind::Pact, p); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmSeachQuote"), [](QWidget *p) { return new TfrmSeachQuote(p); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmSeachPact"), [](QWidget *p) { return new TfrmSeachPact(p); });
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmPactWarning"), [](QWidget *parent) {
    TfrmPactWarning w(parent);
    w.exec();
  });
}
