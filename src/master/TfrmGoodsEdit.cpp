/*
 * Edits one TGoods row on top of the master editor: basic fields, 18 text and 9 number custom
 * fields, a description memo, two pictures and four attachment boxes. Pictures are kept either as
 * bytes in GImage01/02 or as file paths in GImagePath01/02, chosen by the setting G01QP002 in
 * loadSettings; G01QP003 chooses absolute or data-root-relative paths. Database picture bytes wait
 * in m_pictures until saved. New rows get a code from their type while "自动" is checked, and
 * copying passes values to newRowStarted through m_copy. Saving checks the required fields and
 * uniqueness, then saveRow writes the row and, in database mode, the pictures.
 */
#include "TfrmGoodsEdit.h"

#include "TfrmDM.h"
#include "TqyBinder.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "TqyRecNo.h"
#include "TqySchema.h"
#include "TqyTips.h"
#include "TqyTransaction.h"
#include "qyPickLists.h"
#include "qyPictureBox.h"
#include "qySql.h"
#include "qyToolButtons.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kTable = QStringLiteral("TGoods");
} // namespace

// Every TGoods schema column except auto keys and blobs, in schema order. The blob picture columns
// are written separately by the save callback.
QStringList TfrmGoodsEdit::insertColumns() {
  QStringList r;
  for (const TqyColumn &c : TqySchema::business().table(kTable)->columns)
    if (c.type != TqyFieldType::AutoKey && c.type != TqyFieldType::Blob)
      r << c.name;
  return r;
}

TfrmGoodsEdit::TfrmGoodsEdit(TqyDataSet *list, int editMode, QWidget *parent)
    : TqyMasterEditor(list, editMode, parent) {
  setObjectName(QStringLiteral("TfrmGoodsEdit"));
  setWindowTitle(QStringLiteral("编辑商品"));
  resize(820, 600);

  setCodes({QStringLiteral("S03B01B02"), QStringLiteral("S03B01B03"), QStringLiteral("S03B01B04"),
            QStringLiteral("S03B01B05"), QStringLiteral("S03B01B06")});
  QHBoxLayout *bar;
  setCaptions(QStringLiteral("查看商品资料"), QStringLiteral("新建商品资料"), QStringLiteral("编辑商品资料"),
              QStringLiteral("GoodsEdit"));
  QVBoxLayout *main = createToolBar(true, &bar);
  setPrintMenu(0, QStringLiteral("商品明细表"));
  chkAuto = new QCheckBox(QStringLiteral("自动"));
  chkAuto->setChecked(true);
  chkAuto->setToolTip(QStringLiteral("按商品类别自动生成商品编号"));
  bar->addWidget(chkAuto);

  pgcGoods = new QTabWidget;
  // 基本信息
  auto *basic = new QWidget;
  QGridLayout *g = formGrid(basic, 3);
  // The three ⊕ fields are the ones tinted below and required by btnSaveClick.
  edtCode = addText(g, 0, 0, QStringLiteral("商品编号⊕"), QStringLiteral("GoodsCode"));
  edtName = addText(g, 0, 1, QStringLiteral("商品名称⊕"), QStringLiteral("GoodsName"));
  edtType = addText(g, 0, 2, QStringLiteral("商品类别⊕"), QStringLiteral("TypeName"));
  setKeyBoxes(edtCode, edtName, QStringLiteral("G01QP001"), edtName);
  setTypeBox(edtType, QStringLiteral("商品"), QSize(169, 150));
  addText(g, 1, 0, QStringLiteral("商品规格："), QStringLiteral("GoodsSpec"));
  addText(g, 1, 1, QStringLiteral("商品型号："), QStringLiteral("GoodsModel"));
  FillFromDictionaryOnEntry(QStringLiteral("商品单位"), false,
                            addCombo(g, 1, 2, QStringLiteral("商品单位："), QStringLiteral("GoodsUnits")));
  addText(g, 2, 0, QStringLiteral("条形码："), QStringLiteral("GoodsBarcode"));
  FillFromDictionaryOnEntry(QStringLiteral("安全规范"), false,
                            addCombo(g, 2, 1, QStringLiteral("安全规范："), QStringLiteral("GoodsSafety")));
  FillFromDictionaryOnEntry(QStringLiteral("仓库资料"), false,
                            addCombo(g, 2, 2, QStringLiteral("默认仓库："), QStringLiteral("DefaultDepot")));
  addText(g, 3, 0, QStringLiteral("商品重量："), QStringLiteral("GoodsWeight"));
  addText(g, 3, 1, QStringLiteral("包装尺寸："), QStringLiteral("GoodsPacking"));
  FillFromDictionaryOnEntry(QStringLiteral("商品属性"), false,
                            addCombo(g, 3, 2, QStringLiteral("商品属性："), QStringLiteral("GoodsProperty")));
  addNumber(g, 4, 0, QStringLiteral("最低报价："), QStringLiteral("GoodsQLPrice"));
  addNumber(g, 4, 1, QStringLiteral("默认报价："), QStringLiteral("GoodsQDPrice"));
  addNumber(g, 4, 2, QStringLiteral("最高报价："), QStringLiteral("GoodsQHPrice"));
  addNumber(g, 5, 0, QStringLiteral("入库价："), QStringLiteral("GoodsInPrice"));
  addNumber(g, 5, 1, QStringLiteral("出库价："), QStringLiteral("GoodsOutPrice"));
  addNumber(g, 5, 2, QStringLiteral("平均价："), QStringLiteral("GoodsAvePrice"));
  addNumber(g, 6, 0, QStringLiteral("库存上限："), QStringLiteral("GoodsUpLimit"));
  addNumber(g, 6, 1, QStringLiteral("库存下限："), QStringLiteral("GoodsLowLimit"));
  addNumber(g, 6, 2, QStringLiteral("税率："), QStringLiteral("GoodsTax"));
  addText(g, 7, 0, QStringLiteral("客方编号："), QStringLiteral("GoodsClientCode"));
  addText(g, 7, 1, QStringLiteral("供应商："), QStringLiteral("GoodsSupplier"));
  addText(g, 7, 2, QStringLiteral("生产厂家："), QStringLiteral("GoodsProduct"));
  g->addWidget(caption(QStringLiteral("商品备注：")), 8, 0, Qt::AlignRight | Qt::AlignTop);
  g->addWidget(addMemo(QStringLiteral("GoodsMemo")), 8, 1, 1, 5);
  g->setRowStretch(8, 1);
  for (const char *req : {"GoodsCode", "GoodsName", "TypeName"})
    box(QLatin1String(req))->setStyleSheet(QStringLiteral("QLineEdit { background: #FFF8E1; }"));
  pgcGoods->addTab(basic, QStringLiteral("基本信息"));

  // 自定义字段
  auto *custom = new QWidget;
  QGridLayout *cg = formGrid(custom, 3);
  // Text i goes to row (i-1)/3, column (i-1)%3, so the 18 texts fill rows 0 to 5. The numbers
  // start at row 6; for example, 数量05 (GoodsNumber05) lands in row 7, column 1.
  for (int i = 1; i <= 18; ++i)
    addText(cg, (i - 1) / 3, (i - 1) % 3, QStringLiteral("文本%1：").arg(i, 2, 10, QLatin1Char('0')),
            QStringLiteral("GoodsText%1").arg(i, 2, 10, QLatin1Char('0')));
  for (int i = 1; i <= 9; ++i)
    addNumber(cg, 6 + (i - 1) / 3, (i - 1) % 3, QStringLiteral("数量%1：").arg(i, 2, 10, QLatin1Char('0')),
              QStringLiteral("GoodsNumber%1").arg(i, 2, 10, QLatin1Char('0')));
  cg->setRowStretch(9, 1);
  pgcGoods->addTab(custom, QStringLiteral("自定义字段"));

  // 详细说明
  auto *rich = new QWidget;
  auto *rl = new QVBoxLayout(rich);
  rl->addWidget(addMemo(QStringLiteral("GRichView")));
  pgcGoods->addTab(rich, QStringLiteral("详细说明"));

  // 图片
  auto *pics = new QWidget;
  auto *pg = new QGridLayout(pics);
  pg->setContentsMargins(10, 10, 10, 10);
  // Two picture columns, each with a hint label, an image, and a path row with choose and clear
  // buttons.
  for (int n = 0; n < 2; ++n) {
    lblPanel[n] = new QLabel;
    lblPanel[n]->setWordWrap(true);
    pg->addWidget(lblPanel[n], 0, n);
    imgGoods[n] = new QLabel;
    imgGoods[n]->setObjectName(QStringLiteral("imgGoods%1").arg(n + 1));
    imgGoods[n]->setAlignment(Qt::AlignCenter);
    imgGoods[n]->setMinimumSize(300, 260);
    imgGoods[n]->setFrameShape(QFrame::StyledPanel);
    imgGoods[n]->setStyleSheet(QStringLiteral("QLabel { background: #FFFFFF; }"));
    // Database mode only: a click loads picture n, the context menu clears it.
    qyWatchPicture(
        imgGoods[n], TqyPictureOpen::Click, QStringLiteral("清除图片%1").arg(n + 1), [this, n] { imgPictureClick(n); },
        [this, n] { mniClearPictureClick(n); }, [this] { return m_dbPictures; });
    pg->addWidget(imgGoods[n], 1, n);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("本地图片%1：").arg(n + 1)));
    edtImagePath[n] = new QLineEdit;
    edtImagePath[n]->setObjectName(QStringLiteral("GImagePath0%1").arg(n + 1));
    // Bound by hand rather than through addText, and also registered in m_boxes under the
    // lower-case field name.
    binder->bind(edtImagePath[n], edtImagePath[n]->objectName());
    m_boxes.insert(edtImagePath[n]->objectName().toLower(), edtImagePath[n]);
    row->addWidget(edtImagePath[n], 1);
    btnChoosePath[n] = new QToolButton;
    btnChoosePath[n]->setText(QStringLiteral("..."));
    btnChoosePath[n]->setToolTip(QStringLiteral("选择图片路径"));
    row->addWidget(btnChoosePath[n]);
    btnClearPath[n] = new QToolButton;
    btnClearPath[n]->setText(QStringLiteral("清除"));
    row->addWidget(btnClearPath[n]);
    pg->addLayout(row, 2, n);
    connect(btnChoosePath[n], &QToolButton::clicked, this, [this, n] { btnChoosePathClick(n); });
    connect(btnClearPath[n], &QToolButton::clicked, this, [this, n] { btnClearPathClick(n); });
    // In file mode, every change of the path redraws the pictures, including changes that come
    // from the data set.
    connect(edtImagePath[n], &QLineEdit::textChanged, this, [this] {
      if (!m_dbPictures)
        RefreshPictures();
    });
  }
  pg->setRowStretch(1, 1);
  pgcGoods->addTab(pics, QStringLiteral("图片"));

  // 附件: four boxes kept with the record; the buttons act on the box last entered.
  auto *att = new QWidget;
  QGridLayout *ag = formGrid(att, 3);
  const struct {
    const char *caption, *field;
  } attachments[] = {{"本地附件1：", "GFilePath01"},
                     {"本地附件2：", "GFilePath02"},
                     {"数据附件1：", "GFileName01"},
                     {"数据附件2：", "GFileName02"}};
  for (int i = 0; i < 4; ++i) {
    edtAttachment[i] = addText(ag, i, 0, QString::fromUtf8(attachments[i].caption), QLatin1String(attachments[i].field));
    // The event filter tracks which attachment box last had focus, and the buttons act on that
    // box.
    edtAttachment[i]->installEventFilter(this);
    connect(edtAttachment[i], &QLineEdit::textChanged, this, &TfrmGoodsEdit::updateAttachmentButtons);
  }
  auto *attButtons = new QHBoxLayout;
  btnAttachOpen = new QPushButton(QStringLiteral("打开"));
  btnAttachOpen->setToolTip(QStringLiteral("选择一个文件，把它的路径填入当前附件框"));
  btnAttachDelete = new QPushButton(QStringLiteral("删除"));
  btnAttachDelete->setToolTip(QStringLiteral("清空当前附件框"));
  btnAttachView = new QPushButton(QStringLiteral("查看附件 &V"));
  btnAttachView->setToolTip(QStringLiteral("用系统关联的程序打开当前附件框中的文件"));
  for (QPushButton *b : {btnAttachOpen, btnAttachDelete, btnAttachView})
    attButtons->addWidget(b);
  connect(btnAttachOpen, &QPushButton::clicked, this, [this] { btnAttachOpenClick(); });
  connect(btnAttachDelete, &QPushButton::clicked, this, [this] { btnAttachDeleteClick(); });
  connect(btnAttachView, &QPushButton::clicked, this, [this] { btnAttachViewClick(); });
  // btnAttachViewClick opens files through openUrl; an empty function counts as a failure.
  openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
  attButtons->addStretch();
  ag->addLayout(attButtons, 4, 0, 1, 6);
  ag->setRowStretch(5, 1);
  pgcGoods->addTab(att, QStringLiteral("附件"));

  auto *body = new QVBoxLayout;
  body->setContentsMargins(6, 6, 6, 6);
  body->addWidget(pgcGoods);
  main->addLayout(body, 1);
  main->addWidget(lblTips);

  connect(btnCopy, &QToolButton::clicked, this, &TfrmGoodsEdit::btnCopyClick);
  connect(btnDelete, &QToolButton::clicked, this, &TfrmGoodsEdit::btnDeleteClick);
  connect(btnSave, &QToolButton::clicked, this, &TfrmGoodsEdit::btnSaveClick);
  connect(chkAuto, &QCheckBox::clicked, this, &TfrmGoodsEdit::chkAutoClick);
  // Outside edit state only, so picture bytes chosen during an edit are not replaced by the stored
  // ones when the row moves.
  connect(cds, &TqyDataSet::afterScroll, this, [this] {
    if (!isEditState())
      loadPictures();
  });
  SetDefault();
}

// If reading fails, the two flags keep the values they had. The hint texts and the clear-path
// buttons then follow the mode.
void TfrmGoodsEdit::loadSettings() {
  qyRunAction([this] {
    m_dbPictures = GetConfigBool(QStringLiteral("G01QP002"));
    m_absolutePaths = GetConfigBool(QStringLiteral("G01QP003"));
  });
  for (int n = 0; n < 2; ++n) {
    lblPanel[n]->setText(m_dbPictures
                             ? QStringLiteral("数据库图片%1，单击添加，右键菜单进入清空！").arg(n + 1)
                             : QStringLiteral("本地图片%1，通过“...”选择图片路径后方可预览！").arg(n + 1));
    btnClearPath[n]->setVisible(!m_dbPictures);
  }
}

void TfrmGoodsEdit::stateSet() {
  // "自动" may be changed only between edits; the code is typed only
  // without it, and never once stored.
  chkAuto->setEnabled(!isEditState());
  // Only a new row (EditMode 1) gets its code box locked here; chkAutoClick handles clicks during
  // an edit.
  if (isEditState() && EditMode == 1)
    edtCode->setReadOnly(chkAuto->isChecked());
  updateAttachmentButtons();
}

// A FocusIn on an attachment box selects it, and every event then goes on to the base filter.
bool TfrmGoodsEdit::eventFilter(QObject *o, QEvent *e) {
  if (e->type() == QEvent::FocusIn)
    for (int i = 0; i < 4; ++i)
      if (o == edtAttachment[i])
        selectAttachment(i);
  return TqyMasterEditor::eventFilter(o, e);
}

void TfrmGoodsEdit::selectAttachment(int n) {
  // Clamped to 0..3, so edtAttachment[m_attachment] is always a valid index.
  m_attachment = qBound(0, n, 3);
  updateAttachmentButtons();
}

void TfrmGoodsEdit::updateAttachmentButtons() {
  // Returns until the buttons exist, because the attachment boxes' textChanged is connected before
  // they are created.
  if (!btnAttachOpen)
    return;
  // Open needs edit state. Delete needs edit state and a non-blank box. View needs only a
  // non-blank box, so it also works while browsing.
  const bool named = !edtAttachment[m_attachment]->text().trimmed().isEmpty();
  btnAttachOpen->setEnabled(isEditState());
  btnAttachDelete->setEnabled(isEditState() && named);
  btnAttachView->setEnabled(named);
}

void TfrmGoodsEdit::btnAttachOpenClick() {
  if (!isEditState())
    return;
  // The dialog starts in the folder of the current attachment, resolved the same way as picture
  // paths.
  const QString current = resolvePath(edtAttachment[m_attachment]->text().trimmed());
  const QString file = TqyDialogs::instance().getOpenFileName(QStringLiteral("选择附件"),
                                                              current.isEmpty() ? QString() : QFileInfo(current).path(),
                                                              QStringLiteral("所有文件 (*)"));
  if (file.isEmpty())
    return;
  // Written to the data set field bound to the box, with native separators and the full path, not
  // passed through storedPath.
  cds->setValue(binder->field(edtAttachment[m_attachment]), QDir::toNativeSeparators(file));
  updateAttachmentButtons();
}

void TfrmGoodsEdit::btnAttachDeleteClick() {
  if (!isEditState())
    return;
  cds->setValue(binder->field(edtAttachment[m_attachment]), QString());
  updateAttachmentButtons();
}

bool TfrmGoodsEdit::btnAttachViewClick() {
  const QString name = edtAttachment[m_attachment]->text().trimmed();
  if (name.isEmpty())
    return false;
  // The stored name may use either separator; resolvePath makes it absolute unless absolute paths
  // are on. True only when the file exists and opening it succeeded.
  const QString path = resolvePath(QDir::fromNativeSeparators(name));
  if (!QFileInfo::exists(path)) {
    qyInfo(QStringLiteral("找不到附件文件：%1").arg(QDir::toNativeSeparators(path)));
    return false;
  }
  if (!openUrl || !openUrl(QUrl::fromLocalFile(path))) {
    qyInfo(QStringLiteral("无法打开附件文件：%1").arg(QDir::toNativeSeparators(path)));
    return false;
  }
  return true;
}

// Gives an empty code when there is no type, and also when qyRunAction fails, because code then
// stays empty.
QString TfrmGoodsEdit::newCode(const QString &typeCode) {
  QString code;
  if (typeCode.isEmpty())
    return code; // the code waits for the type it is numbered under
  qyRunAction([&] { code = qyGetNewGoodsCode(typeCode, kTable, QStringLiteral("GoodsCode")); });
  return code;
}

// Called for a new row; before holds the values of the row shown until then. With a copy, the kept
// values go in first, and then, with "自动" checked, a fresh code for the copied type. Without a
// copy and with "自动" checked, the previous row's type carries over, and its code is empty if that
// row had no type. Otherwise nothing is set. The pictures are cleared in every case.
void TfrmGoodsEdit::newRowStarted(const QVariantMap &before) {
  if (!m_copy.isEmpty()) {
    for (auto it = m_copy.constBegin(); it != m_copy.constEnd(); ++it)
      cds->setValue(it.key(), it.value());
    if (chkAuto->isChecked())
      cds->setValue(QStringLiteral("GoodsCode"), newCode(m_copy.value(QStringLiteral("GoodsType")).toString()));
  } else if (chkAuto->isChecked()) {
    // The type of the row shown before, and a code for it.
    const QString typeCode = before.value(QStringLiteral("GoodsType")).toString();
    if (!typeCode.isEmpty()) {
      cds->setValue(QStringLiteral("GoodsType"), typeCode);
      cds->setValue(QStringLiteral("TypeName"), before.value(QStringLiteral("TypeName")));
    }
    cds->setValue(QStringLiteral("GoodsCode"), newCode(typeCode));
  }
  m_pictures[0].clear();
  m_pictures[1].clear();
  RefreshPictures();
}

void TfrmGoodsEdit::btnCopyClick() {
  if (!granted(codes().copy) || !cds->isActive() || cds->isEmpty())
    return;
  // Exactly these fields go over; the bar code, texts 13-18, the
  // description, the pictures and the attachments do not.
  static const QStringList fields = [] {
    QStringList f{"GoodsName",    "TypeName",    "GoodsType",       "GoodsSpec",     "GoodsModel",   "GoodsUnits",
                  "GoodsSafety",  "DefaultDepot", "GoodsWeight",    "GoodsPacking",  "GoodsProperty",
                  "GoodsClientCode", "GoodsSupplier", "GoodsProduct", "GoodsMemo",   "GoodsQLPrice", "GoodsQDPrice",
                  "GoodsQHPrice", "GoodsInPrice", "GoodsOutPrice",  "GoodsAvePrice", "GoodsUpLimit", "GoodsLowLimit",
                  "GoodsTax"};
    for (int i = 1; i <= 12; ++i)
      f << QStringLiteral("GoodsText%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 9; ++i)
      f << QStringLiteral("GoodsNumber%1").arg(i, 2, 10, QLatin1Char('0'));
    return f;
  }();
  QVariantMap keep;
  for (const QString &f : fields) {
    const QVariant v = cds->value(f);
    // Nulls and empty strings are skipped, so, for example, a blank GoodsSpec is not copied, while
    // a number that is 0 is.
    if (!v.isNull() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty()))
      keep.insert(f, v);
  }
  // m_copy is filled only around doNew and cleared straight after, so newRowStarted sees it only
  // for a copy.
  m_copy = keep;
  doNew();
  m_copy.clear();
}

void TfrmGoodsEdit::typeChosen(const QString &code, const QString &name) {
  cds->setValue(QStringLiteral("GoodsType"), code);
  cds->setValue(QStringLiteral("TypeName"), name);
  // Only a new row with "自动" checked gets a code from the chosen type; a stored row keeps its
  // code.
  if (chkAuto->isChecked() && EditMode == 1)
    cds->setValue(QStringLiteral("GoodsCode"), newCode(code));
}

void TfrmGoodsEdit::chkAutoClick() {
  if (isEditState())
    edtCode->setReadOnly(chkAuto->isChecked() || EditMode == 2);
}

bool TfrmGoodsEdit::btnSaveClick() {
  if (!isEditState() || !cds->isEditing())
    return false;
  // The code is trimmed before checking, so a code of only spaces counts as empty.
  const QString code = textOf(QStringLiteral("GoodsCode")).trimmed();
  if (code.isEmpty() || textOf(QStringLiteral("GoodsName")).trimmed().isEmpty() ||
      textOf(QStringLiteral("TypeName")).trimmed().isEmpty()) {
    qyInfo(QStringLiteral("编号、名称、类别为必填项目！"));
    return false;
  }
  QHash<QString, double> numbers;
  // Stops the save when the number boxes cannot be read; the parsed values are used below.
  if (!readNumbers(&numbers))
    return false;
  const QString duplicate = QStringLiteral("商品编号不能重复！");
  if (EditMode == 1) {
    // exists starts true, so a failed lookup also stops the save. Only new rows are checked here;
    // saveRow also receives the duplicate message.
    bool exists = true;
    if (!qyRunAction([&] { exists = RecordExists(kTable, QStringLiteral("GoodsCode"), code); }))
      return false;
    if (exists) {
      qyInfo(duplicate);
      return false;
    }
  }
  // Writes the trimmed code back, so " G001 " is stored as "G001", the value that was checked.
  if (code != textOf(QStringLiteral("GoodsCode")))
    cds->setValue(QStringLiteral("GoodsCode"), code);
  // A number column gives its parsed value; any other column gives its box text.
  auto valueOf = [&](const QString &c) -> QVariant {
    if (numbers.contains(c))
      return numbers.value(c);
    return textOf(c);
  };
  // Empty bytes are stored as null, which clears that picture column.
  auto picture = [this](int n) { return m_pictures[n].isEmpty() ? QVariant() : QVariant(m_pictures[n]); };
  // The callback updates the pictures by code after the row is written, using the same trimmed
  // code.
  return saveRow(kTable, QStringLiteral("GoodsID"), QStringLiteral("GoodsCode"), insertColumns(), valueOf, numbers,
                 duplicate, [&] {
                   // Pictures kept in the database go with the row.
                   if (m_dbPictures)
                     TqyQuery().execOrThrow(QStringLiteral("update TGoods set GImage01=?,GImage02=? where GoodsCode=?"),
                                            {picture(0), picture(1), code});
                 });
}

void TfrmGoodsEdit::btnDeleteClick() {
  // deleteRow receives TQuos.BillGoodsCode as the referencing column and the message shown when
  // the row is referenced.
  deleteRow(kTable, QStringLiteral("GoodsCode"), QStringLiteral("TQuos"), QStringLiteral("BillGoodsCode"),
            QStringLiteral("该商品在报价项目或项目构件中已经被引用，不允许删除。"));
}

// --- pictures ---------------------------------------------------------------

QString TfrmGoodsEdit::resolvePath(const QString &stored) const {
  // Backslashes become slashes. The path is returned as it is when absolute paths are on or it is
  // already absolute. Otherwise it is joined to the data root and cleaned, so "pics\a.jpg" becomes
  // the root followed by "/pics/a.jpg".
  QString p = stored.trimmed();
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (p.isEmpty())
    return {};
  if (m_absolutePaths || QDir::isAbsolutePath(p))
    return p;
  return QDir::cleanPath(QDir(TfrmDM::instance()->dataRoot()).filePath(p));
}

QString TfrmGoodsEdit::storedPath(const QString &file) const {
  if (m_absolutePaths)
    return file;
  // Relative to the program's folder; a file elsewhere gets "../" steps.
  return QDir(TfrmDM::instance()->dataRoot()).relativeFilePath(file);
}

void TfrmGoodsEdit::loadPictures() {
  // Cleared first, so file mode, an empty set or a row with no GoodsID shows nothing left over
  // from the previous row; a failed query also leaves both empty.
  m_pictures[0].clear();
  m_pictures[1].clear();
  if (m_dbPictures && cds->isActive() && !cds->isEmpty() && !cds->value(QStringLiteral("GoodsID")).isNull()) {
    qyRunAction([this] {
      TqyQuery q;
      q.execOrThrow(QStringLiteral("select GImage01, GImage02 from TGoods where GoodsID=?"),
                    {cds->value(QStringLiteral("GoodsID"))});
      if (q.next()) {
        m_pictures[0] = q.value(0).toByteArray();
        m_pictures[1] = q.value(1).toByteArray();
      }
    });
  }
  RefreshPictures();
}

void TfrmGoodsEdit::RefreshPictures() {
  for (int n = 0; n < 2; ++n) {
    QImage img;
    // The mode decides the source: the held bytes in database mode, or the file named in the path
    // box otherwise.
    if (m_dbPictures) {
      img = QImage::fromData(m_pictures[n]);
    } else {
      const QString path = resolvePath(edtImagePath[n]->text());
      if (!path.isEmpty() && QFileInfo(path).isFile())
        img.load(path); // a file that cannot be read leaves the picture empty
    }
    if (img.isNull()) {
      imgGoods[n]->setPixmap(QPixmap());
      // The text is cleared too, so an empty picture shows a blank label.
      imgGoods[n]->setText(QString());
    } else {
      // Only ever scaled down, keeping the aspect, in the same way as the company pictures.
      const QSize box = imgGoods[n]->size().boundedTo(img.size());
      imgGoods[n]->setPixmap(QPixmap::fromImage(img.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
  }
}

// Fails with a message for a path that is not a file, cannot be opened or does not decode.
// Otherwise bytes receives the stored form.
bool TfrmGoodsEdit::readPicture(const QString &path, QByteArray *bytes) {
  QFile f(path);
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
    qyInfo(QStringLiteral("无法读取图片文件：%1").arg(path));
    return false;
  }
  const QByteArray data = f.readAll();
  const QImage img = QImage::fromData(data);
  if (img.isNull()) {
    qyInfo(QStringLiteral("不是有效的图片文件：%1").arg(path));
    return false;
  }
  // Pictures are kept as JPEG; a JPEG file goes in as it is.
  if (QImageReader::imageFormat(path) == "jpeg") {
    *bytes = data;
  } else {
    QBuffer buf(bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 90);
  }
  return true;
}

// The bytes are held in m_pictures until the next save and do not go into the data set.
void TfrmGoodsEdit::imgPictureClick(int n) {
  if (!m_dbPictures)
    return;
  if (!isEditState()) {
    qyInfo(QStringLiteral("进入编辑状态后方可上传图片！"));
    return;
  }
  const QString path = TqyDialogs::instance().getOpenFileName(QStringLiteral("选择图片"), QString(),
                                                              QStringLiteral("JPG 图片 (*.jpg *.jpeg *.JPG *.JPEG)"));
  if (path.isEmpty())
    return;
  QByteArray bytes;
  if (!readPicture(path, &bytes))
    return;
  m_pictures[n] = bytes;
  RefreshPictures();
}

void TfrmGoodsEdit::mniClearPictureClick(int n) {
  if (!isEditState()) {
    qyInfo(QStringLiteral("进入编辑状态后方可清空图片！"));
    return;
  }
  // Saved as null at the next save.
  m_pictures[n].clear();
  RefreshPictures();
}

void TfrmGoodsEdit::btnChoosePathClick(int n) {
  if (!isEditState()) {
    qyInfo(QStringLiteral("进入编辑状态后方可添加图片路径！"));
    return;
  }
  // In database mode the path is still set after this warning; only the display ignores it.
  if (m_dbPictures)
    qyInfo(QStringLiteral("当前为数据库图片模式，修改本地图片路径下方方框不会更新显示。"));
  const QString path = TqyDialogs::instance().getOpenFileName(
      QStringLiteral("选择图片"), QString(), QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp *.JPG *.JPEG *.PNG *.BMP)"));
  if (path.isEmpty())
    return;
  QByteArray bytes;
  // Here the bytes are used only to check that the file is a readable image, and are then dropped.
  if (!readPicture(path, &bytes))
    return;
  // Sets the data set field named after the path box, using the absolute or data-root-relative
  // form.
  cds->setValue(edtImagePath[n]->objectName(), storedPath(path));
  RefreshPictures();
}

void TfrmGoodsEdit::btnClearPathClick(int n) {
  if (!isEditState()) {
    qyInfo(QStringLiteral("进入编辑状态后方可清空图片路径！"));
    return;
  }
  cds->setValue(edtImagePath[n]->objectName(), QString());
  RefreshPictures();
}
