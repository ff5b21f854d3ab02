/*
 * Defines the sample-request window and its search window. The module window binds a client-name
 * combo box and a goods-name editor that fills the goods columns from a chooser. It also binds
 * nine free text parameters, three number parameters and two memo tabs. AssignGoods is the only
 * path from the chooser into the record and acts only while editing. TfrmSeachSample states its
 * own search definition, taking only the report data set name from the module.
 */
#include "TfrmSample.h"

#include "TfrmChooseGoodsForCbb.h"
#include "TqyDataSet.h"
#include "TqyModuleRegistry.h"
#include "qyClientNames.h"
#include "qyPickLists.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {
// The module code behind every permission code of the window; the search's scope code uses a
// different module code.
const QString kModule = QStringLiteral("O01Y01A1");
const QString kTable = QStringLiteral("TSample");
} // namespace

const QStringList &TfrmSample::goodsFields() {
  // Filled once on the first call and kept afterwards; AssignGoods copies exactly these names.
  static const QStringList f = TfrmChooseGoodsForCbb::resultNames();
  return f;
}

TqyModuleDef TfrmSample::moduleDef() {
  TqyModuleDef s;
  s.className = QStringLiteral("TfrmSample");
  s.title = QStringLiteral("样品需求管理");
  s.table = kTable;
  s.codeField = QStringLiteral("SpCode");
  s.dateField = QStringLiteral("SpDate");
  s.makerField = QStringLiteral("SpMaker");
  s.auditorField = QStringLiteral("SpAuditor");
  s.auditDateField = QStringLiteral("SpAuditDate");
  s.gridID = 31;
  s.printIndex = 20;
  s.numberTable = kTable;
  s.codeNew = kModule + "B01";
  s.codeEdit = kModule + "B02";
  s.codeCopy = kModule + "B02";
  s.codeDelete = kModule + "B03";
  s.codeAudit = kModule + "B04";
  s.codeExport = kModule + "B05";
  s.codePrint = kModule + "B06";
  // 复制 copies nothing in this window.
  s.copyAction = false;
  // The single placeholder filters on SpMaker; rows come newest date first, then by ID.
  s.listSql = QStringLiteral("select * from TSample where SpMaker = ? order by SpDate desc, SpID desc");
  s.required = {"SpType", "SpComp", "SpGoodsName", "SpRequiredDate"};
  s.requiredMessage = QStringLiteral("需求类别、对方公司、商品名称、需求日期为必填项目！");
  s.locked = {"SpCode", "SpDate", "SpMaker", "SpAuditor", "SpAuditDate"};
  s.tipsType = QStringLiteral("Other");
  s.exportTitle = QStringLiteral("样品需求列表");
  s.reportDataSet = QStringLiteral("样品需求列表");
  s.dictionaries = {{QStringLiteral("需求类别"), QStringLiteral("需求类别"), kModule + "B07"}};
  // No search from the window's 查找: the main window opens 样品查询.
  return s;
}

TfrmSample::TfrmSample(QWidget *parent) : TfrmModule(moduleDef(), parent) {
  using F = TqyFormField;
  m_comp = new QComboBox;
  m_comp->setObjectName(QStringLiteral("SpComp"));
  m_comp->setEditable(true);
  // NoInsert keeps text the user types from being added as a new item.
  m_comp->setInsertPolicy(QComboBox::NoInsert);
  CompleteClientNameOnLeave(m_comp);
  // The box is bound to SpComp and handed to formPage in the SpComp entry below, so the form uses
  // this box there.
  bind(m_comp, QStringLiteral("SpComp"));

  // The goods name opens the goods drop-down; what is chosen fills all the
  // goods fields, which stay free text afterwards.
  m_goods = new QLineEdit;
  m_goods->setObjectName(QStringLiteral("SpGoodsName"));
  bind(m_goods, QStringLiteral("SpGoodsName"));
  // The chooser's result map goes through AssignGoods, which ignores it outside editing.
  qyAttachGoodsChooser(m_goods, [this](const QVariantMap &v) { AssignGoods(v); });

  const QString dept = QStringLiteral("部门资料");
  pages()->addTab(formPage({
                              {QStringLiteral("需求编号："), QStringLiteral("SpCode")},
                              {QStringLiteral("制单日期："), QStringLiteral("SpDate"), F::Date},
                              {QStringLiteral("制单人："), QStringLiteral("SpMaker")},
                              {QStringLiteral("审核人："), QStringLiteral("SpAuditor")},
                              {QStringLiteral("需求类别："), QStringLiteral("SpType"), F::Dictionary, QStringLiteral("需求类别")},
                              {QStringLiteral("需求日期："), QStringLiteral("SpRequiredDate"), F::Date},
                              {QStringLiteral("制作日期："), QStringLiteral("SpCreationDate"), F::Date},
                              {QStringLiteral("审核日期："), QStringLiteral("SpAuditDate"), F::Date},
                              {QStringLiteral("对方公司："), QStringLiteral("SpComp"), F::Text, {}, 2, m_comp},
                              {QStringLiteral("商品名称："), QStringLiteral("SpGoodsName"), F::Text, {}, 2, m_goods},
                              {QStringLiteral("商品编号："), QStringLiteral("SpGoodsCode")},
                              {QStringLiteral("商品规格："), QStringLiteral("SpGoodsSpec")},
                              {QStringLiteral("商品型号："), QStringLiteral("SpGoodsModel")},
                              {QStringLiteral("单位："), QStringLiteral("SpGoodsUnits")},
                              {QStringLiteral("需求数量："), QStringLiteral("SpAmount"), F::Number},
                              {QStringLiteral("产品单价："), QStringLiteral("SpPrice"), F::Number},
                              {QStringLiteral("合计金额："), QStringLiteral("SpMoney"), F::Number},
                              {QStringLiteral("跟进人员："), QStringLiteral("FollowUpMan"), F::Employee},
                              {QStringLiteral("申请部门："), QStringLiteral("SpApplicantDept"), F::Dictionary, dept},
                              {QStringLiteral("申请人员："), QStringLiteral("SpApplicant"), F::Employee},
                              {QStringLiteral("制作部门："), QStringLiteral("SpProductionDept"), F::Dictionary, dept},
                              {QStringLiteral("制作人员："), QStringLiteral("SpProducer"), F::Employee},
                          }),
                  QStringLiteral("基本信息"));

  // Free parameters: each text offers the values its column already holds.
  QList<TqyFormField> params;
  // Field names are zero-padded (SpText01) while captions are not (文本参数1).
  for (int i = 1; i <= 9; ++i) {
    const QString f = QStringLiteral("SpText%1").arg(i, 2, 10, QLatin1Char('0'));
    auto *c = new QComboBox;
    c->setObjectName(f);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    FillDistinctOnEntry(kTable, f, c);
    // Each combo box is bound like the form's own editors and handed to formPage in its field
    // entry.
    bind(c, f);
    params << TqyFormField{QStringLiteral("文本参数%1：").arg(i), f, F::Text, {}, 1, c};
  }
  // SpNumber01–03 get the form's number editors, with no widget of their own.
  for (int i = 1; i <= 3; ++i)
    params << TqyFormField{QStringLiteral("数值参数%1：").arg(i),
                           QStringLiteral("SpNumber%1").arg(i, 2, 10, QLatin1Char('0')), F::Number};
  pages()->addTab(formPage(params, 3), QStringLiteral("自定义参数"));

  // Each memo fills a whole tab. setTabChangesFocus makes Tab move to the next control instead of
  // inserting a tab character.
  auto memoPage = [this](const QString &field, const QString &caption) {
    auto *m = new QPlainTextEdit;
    m->setObjectName(field);
    m->setTabChangesFocus(true);
    bind(m, field);
    pages()->addTab(m, caption);
  };
  memoPage(QStringLiteral("SpDirections"), QStringLiteral("详细说明"));
  memoPage(QStringLiteral("SpDemand"), QStringLiteral("详细需求"));
}

void TfrmSample::AssignGoods(const QVariantMap &goods) {
  // Outside editing the chosen goods are dropped. While editing, each goods field is set from the
  // map entry of the same name, and a name missing from the map sets a null QVariant.
  if (!isEditing())
    return;
  for (const QString &f : goodsFields())
    cds()->setValue(f, goods.value(f));
}

// Written out rather than derived from moduleDef, so the table, fields, grid 31 and print index 20
// must be kept equal to TfrmSample::moduleDef by hand.
TqySearchDef TfrmSeachSample::searchDef() {
  TqySearchDef s;
  s.className = QStringLiteral("TfrmSeachSample");
  s.table = kTable;
  s.keyField = QStringLiteral("SpID");
  s.codeField = QStringLiteral("SpCode");
  s.dateField = QStringLiteral("SpDate");
  s.makerField = QStringLiteral("SpMaker");
  s.moduleClass = QStringLiteral("TfrmSample");
  s.gridID = 31;
  s.printIndex = 20;
  s.exportTitle = QStringLiteral("样品需求查询结果");
  s.dataSetName = QStringLiteral("样品需求查询结果");
  // Only the module's report data set name is taken from moduleDef.
  s.moduleDataSetNames = {TfrmSample::moduleDef().reportDataSet};
  s.scopeCode = QStringLiteral("O01Y02A1");
  s.twoDigitCodes = true;
  s.orderBy = QStringLiteral("b.SpDate desc, b.SpID desc");
  auto add = [&](const char *caption, const char *field) {
    s.criteria.append({QString::fromUtf8(caption), QLatin1String(field)});
  };
  add("对方公司：", "SpComp");
  // Marks the criterion just added, so this line must stay directly after the 对方公司 entry.
  s.criteria.last().partner = true;
  add("商品名称：", "SpGoodsName");
  add("商品编号：", "SpGoodsCode");
  add("商品规格：", "SpGoodsSpec");
  add("需求类别：", "SpType");
  add("商品型号：", "SpGoodsModel");
  return s;
}

TfrmSeachSample::TfrmSeachSample(QWidget *parent) : TfrmSearchRecord(searchDef(), parent) {}

void registerSampleWindows() {
  // The names match the classNames used by the two definitions.
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmSample"), [](QWidget *p) { return new TfrmSample(p); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmSeachSample"), [](QWidget *p) { return new TfrmSeachSample(p); });
}
