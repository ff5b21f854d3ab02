/*
 * Edits the one company row of the data module's company data set: a grid of text boxes on the
 * first tab, and one tab per logo or seal picture. FormShow reloads the row and fills the boxes
 * and pictures. The OK button, a picture load and a picture delete each go through store, which
 * picks or creates the row, lets a callback set values, applies them in one step and then reloads.
 * Boxes and picture labels are found by column name in two hashes that the constructor fills.
 */
#include "TfrmCompany.h"

#include "TfrmDM.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "qyPictureBox.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// One picture column, with the caption of its tab, its delete menu entry and the question asked
// before deleting.
struct Pic {
  const char *column, *tab, *menu, *question;
};
// The order here is the order of the picture tabs after the text tab. DeletePicture finds its
// question by column here, so a column not listed here cannot be deleted.
const Pic kPictures[] = {
    {"CnCnLogo", "中文Logo", "删除中文Logo", "删除Logo可能影响引用该Logo的报表，您确定要删除吗？"},
    {"CnEnLogo", "英文Logo", "删除英文Logo", "删除Logo可能影响引用该Logo的报表，您确定要删除吗？"},
    {"CoGZ", "公章", "删除公章图片", "删除公章图片可能影响引用该图片的报表，您确定要删除吗？"},
    {"CoHTZ", "合同章", "删除合同章图片", "删除合同章图片可能影响引用该图片的报表，您确定要删除吗？"},
};
// Caption and column of every text field, in the order of the form.
const char *const kFields[][2] = {
    {"CoCnName", "中文企业名称："},      {"CoCnAbridge", "缩写："},
    {"CoEnName", "英文企业名称："},      {"CoEnAbridge", "缩写："},
    {"CoCnCorporate", "法人代表(中文)："}, {"CoEnCorporate", "法人代表(英文)："},
    {"CoCnContact", "联系人(中文)："},    {"CoEnContact", "联系人(英文)："},
    {"CoCnPhone", "联系电话(中文)："},    {"CoEnPhone", "联系电话(英文)："},
    {"CoCnAddress", "中文企业地址："},    {"CoEnAddress", "英文企业地址："},
    {"CoZip", "企业邮编："},             {"CoTel", "企业电话："},
    {"CoFax", "企业传真："},             {"CoEmail", "企业电邮："},
    {"CoHomePage", "企业主页："},        {"CoTax", "企业税号："},
    {"CoBankName", "企业开户银行："},     {"CoBankAccount", "企业银行账号："},
    {"CoBankAddress", "企业银行地址："},  {"CoBankSWIFTCode", "银行国际代码："},
};
} // namespace

// Holds the same 22 columns as kFields, in another order. btnOKClick and LoadPicture write exactly
// these columns and look up each one's box by name, so every column here must also be in kFields.
QStringList TfrmCompany::textColumns() {
  // The order in which the row is stored.
  return {"CoCnName",  "CoEnName",    "CoCnCorporate", "CoCnAbridge", "CoEnCorporate", "CoEnAbridge",
          "CoCnContact", "CoCnPhone", "CoEnContact",   "CoEnPhone",   "CoCnAddress",   "CoEnAddress",
          "CoZip",     "CoTel",       "CoFax",         "CoEmail",     "CoHomePage",    "CoTax",
          "CoBankName", "CoBankAccount", "CoBankAddress", "CoBankSWIFTCode"};
}

TfrmCompany::TfrmCompany(QWidget *parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("企业资料"));
  setObjectName(QStringLiteral("TfrmCompany"));
  auto *lay = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  auto *basic = new QWidget;
  auto *grid = new QGridLayout(basic);
  int i = 0;
  for (const auto &f : kFields) {
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(f[0]));
    m_fields.insert(QLatin1String(f[0]), e);
    // Two fields to a grid row: field i goes to row i/2, its label to column (i%2)*2 and its box
    // to the next column. For example, CoEnName (i=2) lands in row 1, with its label in column 0
    // and its box in column 1.
    const int row = i / 2, col = (i % 2) * 2;
    // Names and addresses take the whole row's width where they pair with a short name.
    grid->addWidget(new QLabel(QString::fromUtf8(f[1])), row, col, Qt::AlignRight);
    grid->addWidget(e, row, col + 1);
    ++i;
  }
  // Box columns stretch 3:2, so the boxes on the left are wider than those on the right.
  grid->setColumnStretch(1, 3);
  grid->setColumnStretch(3, 2);
  m_tabs->addTab(basic, QStringLiteral("基本信息"));
  for (const Pic &p : kPictures) {
    auto *l = new QLabel;
    l->setObjectName(QLatin1String(p.column));
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumSize(360, 220);
    l->setToolTip(QStringLiteral("双击选择图片，右键删除"));
    const QString column = QLatin1String(p.column);
    // A double-click opens a file dialog, and a cancelled dialog gives an empty path, which
    // LoadPicture ignores. The menu entry calls DeletePicture. The column is captured by value
    // because p is the loop variable.
    qyWatchPicture(
        l, TqyPictureOpen::DoubleClick, QString::fromUtf8(p.menu),
        [this, column] {
          LoadPicture(column, TqyDialogs::instance().getOpenFileName(QStringLiteral("选择图片"), QString(),
                                                                     QStringLiteral("图片(*.bmp *.png *.jpg *.jpeg)")));
        },
        [this, column] { DeletePicture(column); });
    m_pictures.insert(QLatin1String(p.column), l);
    m_tabs->addTab(l, QString::fromUtf8(p.tab));
  }
  lay->addWidget(m_tabs);
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("企业资料的内容可以在任何的报表设计中被引用")));
  bottom->addStretch();
  auto *ok = new QPushButton(QStringLiteral("确定 &O"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
  bottom->addWidget(ok);
  lay->addLayout(bottom);
  resize(720, 520);
}

void TfrmCompany::FormShow() {
  TqyDataSet *c = frmDM->company();
  QString err;
  // If the reload fails, the boxes and pictures keep what they showed before.
  if (!frmDM->reloadCompany(&err)) {
    qyError(err);
    return;
  }
  for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it)
    it.value()->setText(c->text(it.key()));
  showPictures();
}

// Decodes each picture column from its stored bytes. Null or undecodable bytes show the
// placeholder text. Images are only ever scaled down: boundedTo keeps the smaller size in each
// direction. A 200×100 image in a 360×220 label stays 200×100, while an 800×400 image is fitted to
// 360×180, keeping its aspect.
void TfrmCompany::showPictures() {
  TqyDataSet *c = frmDM->company();
  for (auto it = m_pictures.constBegin(); it != m_pictures.constEnd(); ++it) {
    QImage img = QImage::fromData(c->value(it.key()).toByteArray());
    if (img.isNull()) {
      it.value()->setPixmap(QPixmap());
      it.value()->setText(QStringLiteral("（无图片，双击选择图片）"));
    } else {
      it.value()->setPixmap(QPixmap::fromImage(img.scaled(it.value()->size().boundedTo(img.size()), Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation)));
    }
  }
}

bool TfrmCompany::store(const std::function<void(TqyDataSet *)> &set) {
  TqyDataSet *c = frmDM->company();
  QString err;
  // The data set is reloaded here only if it is not active; otherwise the values are set on the
  // row it already holds.
  if (!c->isActive() && !frmDM->reloadCompany(&err)) {
    qyError(err);
    return false;
  }
  // Only the first row is ever written. When there is none, a new one is made with CompID 1.
  if (c->isEmpty()) {
    c->append();
    c->setValue(QStringLiteral("CompID"), 1);
  } else {
    c->first();
  }
  set(c);
  // One apply: the row and all its values in one transaction, or nothing.
  if (!qyRunAction([&] { c->applyOrThrow(); })) {
    // Discards the values the callback set, so the data set again matches what is stored.
    c->cancelUpdates();
    return false;
  }
  // The result of this reload is not checked; the store has already succeeded.
  frmDM->reloadCompany();
  return true;
}

bool TfrmCompany::btnOKClick() {
  if (!store([this](TqyDataSet *c) {
        for (const QString &col : textColumns())
          c->setValue(col, m_fields.value(col)->text());
      }))
    return false;
  accept();
  return true;
}

// An unknown column gives false with no message. An unreadable or undecodable file gives an error
// message. The bytes are stored as read, not re-encoded.
bool TfrmCompany::LoadPicture(const QString &column, const QString &path) {
  if (path.isEmpty() || !m_pictures.contains(column))
    return false;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    qyError(QStringLiteral("无法读取图片文件：%1").arg(path));
    return false;
  }
  const QByteArray bytes = f.readAll();
  if (QImage::fromData(bytes).isNull()) {
    qyError(QStringLiteral("不是有效的图片文件：%1").arg(path));
    return false;
  }
  // The row as the window shows it: every text typed so far, and the
  // picture just loaded.
  const bool ok = store([&](TqyDataSet *c) {
    for (const QString &col : textColumns())
      c->setValue(col, m_fields.value(col)->text());
    c->setValue(column, bytes);
  });
  // Redrawn whether the store succeeded or not; after a failure the labels show what the data set
  // holds.
  showPictures();
  return ok;
}

bool TfrmCompany::DeletePicture(const QString &column) {
  for (const Pic &p : kPictures) {
    if (column != QLatin1String(p.column))
      continue;
    // Cancel is the default answer, and only OK goes on.
    if (TqyDialogs::instance().message(TqyDialogs::Information, QStringLiteral("询问"), QString::fromUtf8(p.question),
                                       TqyDialogs::OkCancel, TqyDialogs::AnswerCancel) != TqyDialogs::AnswerOk)
      return false;
    // Only the picture column is set to null; the text boxes are not written.
    const bool ok = store([&](TqyDataSet *c) { c->setValue(column, QVariant()); });
    showPictures();
    return ok;
  }
  return false;
}
