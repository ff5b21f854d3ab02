/*
 * Defines two print-oriented record windows, staff badges and labels, over a shared base that adds
 * a spreadsheet import. Each window builds a TqyModuleDef in its static moduleDef and hands it to
 * TfrmPrintList together with its import permission code. It then lays out its form on the
 * inherited pages() tab widget. The badge window puts a photo field beside the form. The label
 * window builds its twenty fields and their captions from fields(), builtInCaption and the label
 * grid's own captions.
 */
#include "TfrmEAD.h"

#include "TfrmImport.h"
#include "TqyPictureField.h"
#include "TqyModuleRegistry.h"
#include "TqyQuery.h"
#include "qyAuthority.h"
#include "qySql.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>

namespace {
// The standard tool bar without 复制's neighbours that mean nothing here
// (审核, 查找); 复制 stays, without an action.
QStringList printListToolBar() {
  return {"btnNew",     "btnCopy",  "btnEdit", "btnDelete", "|",       "btnSave", "btnCancel", "|", "btnPrint",
          "btnExport", "btnRefresh", "|",      "btnFirst",  "btnPrior", "btnNext", "btnLast",   "|", "btnClose"};
}
} // namespace

TfrmPrintList::TfrmPrintList(const TqyModuleDef &def, const QString &codeImport, QWidget *parent)
    : TfrmModule(def, parent), m_codeImport(codeImport) {
  addAction(QStringLiteral("btnImport"), QStringLiteral("导入 &I"), false, [this] { btnImportClick(); });
}

void TfrmPrintList::btnImportClick() {
  // Nothing happens while a record is being edited or when qyCheckAuthority answers true for the
  // import code. Otherwise the grid def().gridID is imported, and the list is read again so the
  // new rows show.
  if (isEditing() || qyCheckAuthority(m_codeImport, true))
    return;
  ImportFromExcel(def().gridID, this);
  btnRefreshClick();
}

// --- staff badges -------------------------------------------------------------

TqyModuleDef TfrmEAD::moduleDef() {
  TqyModuleDef s;
  s.className = QStringLiteral("TfrmEAD");
  s.title = QStringLiteral("工卡打印管理");
  s.table = QStringLiteral("TEAD");
  // The card number is the row's key for 删除 (a row without it is no record).
  s.codeField = QStringLiteral("EadCardID");
  s.gridID = 26;
  s.printIndex = 13;
  // Every permission code here is this module code plus a suffix: B01 new, B02 edit, B03 delete.
  // B04 is the import code passed in the constructor, and B06 and B07 are the dictionary codes.
  const QString m = QStringLiteral("O02Y02A6");
  s.codeNew = m + "B01";
  s.codeEdit = m + "B02";
  s.codeDelete = m + "B03";
  s.copyAction = false;
  s.listSql = QStringLiteral("select * from TEAD order by EadID");
  s.tipsType = QStringLiteral("Other");
  s.exportTitle = QStringLiteral("工卡列表");
  s.reportDataSet = QStringLiteral("工卡列表");
  // The department dictionary uses another module's code and gets its own title; the other two
  // dictionaries use this module's codes.
  TqyModuleDictionary dept{QStringLiteral("部门资料"), QStringLiteral("部门资料"), QStringLiteral("S02M05A01")};
  dept.title = QStringLiteral("企业资料管理");
  s.dictionaries = {dept,
                    {QStringLiteral("职务资料"), QStringLiteral("职务资料"), m + "B06"},
                    {QStringLiteral("性别资料"), QStringLiteral("性别资料"), m + "B07"}};
  s.toolBar = printListToolBar();
  return s;
}

// O02Y02A6B04 repeats moduleDef's module code with the import suffix, so the two must change
// together.
TfrmEAD::TfrmEAD(QWidget *parent) : TfrmPrintList(moduleDef(), QStringLiteral("O02Y02A6B04"), parent) {
  using F = TqyFormField;
  QWidget *form = formPage({
                              {QStringLiteral("职工编号："), QStringLiteral("EadCardID")},
                              {QStringLiteral("职工姓名："), QStringLiteral("EadName")},
                              {QStringLiteral("性　　别："), QStringLiteral("EadSex"), F::Dictionary, QStringLiteral("性别资料")},
                              {QStringLiteral("年　　龄："), QStringLiteral("EadAge"), F::Number},
                              {QStringLiteral("所属部门："), QStringLiteral("EadDept"), F::Dictionary, QStringLiteral("部门资料")},
                              {QStringLiteral("职　　务："), QStringLiteral("EadPosition"), F::Dictionary, QStringLiteral("职务资料")},
                              {QStringLiteral("入职日期："), QStringLiteral("EadJoinDate"), F::Date},
                              {QStringLiteral("离职日期："), QStringLiteral("EadLDate"), F::Date},
                              {QStringLiteral("出生日期："), QStringLiteral("EadBDate"), F::Date},
                              {QStringLiteral("父　　亲："), QStringLiteral("EadFather")},
                              {QStringLiteral("母　　亲："), QStringLiteral("EadMother")},
                              {QStringLiteral("籍　　贯："), QStringLiteral("EadHometown")},
                              {QStringLiteral("省　　籍："), QStringLiteral("EadProvince")},
                              {QStringLiteral("市　　籍："), QStringLiteral("EadCity")},
                              {QStringLiteral("县(镇)籍："), QStringLiteral("EadTown")},
                              {QStringLiteral("移动电话："), QStringLiteral("EadMobile")},
                              {QStringLiteral("居住地址："), QStringLiteral("EadAddress"), F::Text, {}, 3},
                              {QStringLiteral("家宅电话："), QStringLiteral("EadHomePhone")},
                          });
  // The photo printed on the badge, beside the fields.
  auto *page = new QWidget;
  auto *h = new QHBoxLayout(page);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(form, 1);
  auto *photoBox = new QVBoxLayout;
  // The photo reads and writes column EadPhoto of the same record as the form fields, through
  // cds(). Its callback answers whether the window is editing.
  m_photo = new TqyPictureField(cds(), QStringLiteral("EadPhoto"), [this] { return isEditing(); });
  m_photo->setFixedSize(150, 200);
  photoBox->addWidget(new QLabel(QStringLiteral("照　　片：")));
  photoBox->addWidget(m_photo);
  // The stretch keeps the caption and the fixed 150×200 photo at the top of their column, while
  // the form beside them takes stretch 1.
  photoBox->addStretch(1);
  h->addLayout(photoBox);
  pages()->addTab(page, QStringLiteral("基本信息"));
}

// --- labels ---------------------------------------------------------------------

QStringList TfrmLabel::fields() {
  // Twenty columns in form order: LbText01–09, LbDate01–03, LbNumber01–06 and LbMemo01–02.
  // builtInCaption reads the two-digit suffix back.
  QStringList f;
  for (int i = 1; i <= 9; ++i)
    f << QStringLiteral("LbText%1").arg(i, 2, 10, QLatin1Char('0'));
  for (int i = 1; i <= 3; ++i)
    f << QStringLiteral("LbDate%1").arg(i, 2, 10, QLatin1Char('0'));
  for (int i = 1; i <= 6; ++i)
    f << QStringLiteral("LbNumber%1").arg(i, 2, 10, QLatin1Char('0'));
  for (int i = 1; i <= 2; ++i)
    f << QStringLiteral("LbMemo%1").arg(i, 2, 10, QLatin1Char('0'));
  return f;
}

QString TfrmLabel::builtInCaption(const QString &field) {
  // The last two characters give the number: "LbNumber05" yields 5 and kind 数字, so the caption is
  // "数字0005：". Any prefix not matched falls to 备注.
  const int n = field.right(2).toInt();
  const QString kind = field.startsWith(QLatin1String("LbText"))   ? QStringLiteral("文本")
                       : field.startsWith(QLatin1String("LbDate")) ? QStringLiteral("日期")
                       : field.startsWith(QLatin1String("LbNumber")) ? QStringLiteral("数字")
                                                                     : QStringLiteral("备注");
  return kind + QStringLiteral("%1：").arg(n, 4, 10, QLatin1Char('0'));
}

TqyModuleDef TfrmLabel::moduleDef() {
  TqyModuleDef s;
  s.className = QStringLiteral("TfrmLabel");
  s.title = QStringLiteral("标签打印管理");
  s.table = QStringLiteral("TLabel");
  // The permission codes are B01–B03 and B05 for print; B04 is the import code given in the
  // constructor.
  s.codeField = QStringLiteral("LbText01"); // the row's key for 删除
  s.gridID = 25;
  s.printIndex = 12;
  const QString m = QStringLiteral("O02Y02A7");
  s.codeNew = m + "B01";
  s.codeEdit = m + "B02";
  s.codeDelete = m + "B03";
  s.codePrint = m + "B05";
  s.copyAction = false;
  s.listSql = QStringLiteral("select * from TLabel order by LbID");
  s.tipsType = QStringLiteral("Other");
  s.exportTitle = QStringLiteral("标签列表");
  s.reportDataSet = QStringLiteral("标签列表");
  s.toolBar = printListToolBar();
  return s;
}

TfrmLabel::TfrmLabel(QWidget *parent) : TfrmPrintList(moduleDef(), QStringLiteral("O02Y02A7B04"), parent) {
  using F = TqyFormField;
  // Each caption is the column's system-default caption of the label grid,
  // the built-in one while the grid has none.
  QList<TqyFormField> list;
  for (const QString &f : fields()) {
    QString caption = builtInCaption(f);
    // caption is captured by reference and replaced only when the grid returns a non-empty
    // caption, so an empty one keeps the built-in caption. The 25 must stay equal to moduleDef's
    // gridID.
    qyRunAction([&] {
      const QString c = GetGridCaption(25, f);
      if (!c.isEmpty())
        caption = c + QStringLiteral("：");
    });
    // The kind follows the same prefixes as builtInCaption. Memo columns get 3 as the entry's last
    // value, all others get 1.
    const F::Kind kind = f.startsWith(QLatin1String("LbDate"))     ? F::Date
                         : f.startsWith(QLatin1String("LbNumber")) ? F::Number
                         : f.startsWith(QLatin1String("LbMemo"))   ? F::Memo
                                                                   : F::Text;
    list << TqyFormField{caption, f, kind, {}, kind == F::Memo ? 3 : 1};
  }
  pages()->addTab(formPage(list, 3), QStringLiteral("基本信息"));
}

void registerPrintListWindows() {
  // The registered names equal the classNames of the two module definitions.
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmEAD"), [](QWidget *p) { return new TfrmEAD(p); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmLabel"), [](QWidget *p) { return new TfrmLabel(p); });
}
