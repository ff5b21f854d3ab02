/*
 * Builds the status row of a paged list and passes its page requests on to TqyPagedList. Each page
 * picture, and Enter in "当前页：", emits pageRequested with a control name, and the window answers
 * with FirstPage or TurnPage. Both first push the two boxes into the list through readBoxes, then
 * let the list load inside qyRunAction, then write the list's settled page, page size and count
 * back with showPaging. SavePacket follows the same read-then-show order before it stores the page
 * size for the list's grid.
 */
#include "TqyPageBar.h"

#include "TDicGrid.h"
#include "TqyDialogs.h"
#include "TqyImporter.h"
#include "TqyPagedList.h"
#include "TqyQuery.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QtMath>

namespace {
// Buttons join the bar in call order, so the constructor's order is the order on screen; the
// object name is also the control name that pageRequested carries later.
QToolButton *pageButton(QHBoxLayout *bar, const QString &name, const QString &tip, QStyle::StandardPixmap pic) {
  auto *b = new QToolButton;
  b->setObjectName(name);
  b->setToolTip(tip);
  b->setIcon(QApplication::style()->standardIcon(pic));
  b->setAutoRaise(true);
  bar->addWidget(b);
  return b;
}

QLineEdit *numberBox(int width) {
  auto *e = new QLineEdit;
  e->setFixedWidth(width);
  e->setAlignment(Qt::AlignRight);
  return e;
}

// A whole number typed into a box: grouping is accepted and a fraction is
// rounded up; false for anything that is not a number.
bool wholeUp(const QString &text, int *n) {
  QVariant v;
  if (text.trimmed().isEmpty() || !TqyImporter::convert(text, TqyFieldType::Real, &v))
    return false;
  // Rounding is upward, so "2.1" gives page 3 and "-0.5" gives 0, which setPage then raises to 1.
  const double d = qCeil(v.toDouble());
  // The bound keeps the conversion to int in range; a larger number is refused like any text.
  if (d > 1e9 || d < -1e9)
    return false;
  *n = int(d);
  return true;
}
} // namespace

TqyPageBar::TqyPageBar(TqyPagedList *pages, QWidget *parent) : QFrame(parent), m_pages(pages) {
  setObjectName(QStringLiteral("pnlStatus"));
  setStyleSheet(QStringLiteral("#pnlStatus { border-top: 1px solid #C9D7E8; }"));
  auto *sb = new QHBoxLayout(this);
  sb->setContentsMargins(6, 2, 6, 2);
  lblCount = new QLabel(TqyPagedList::initialCountText());
  lblCount->setObjectName(QStringLiteral("lblCount"));
  lblCount->setMinimumWidth(160);
  sb->addWidget(lblCount);
  lblInfo = new QLabel;
  lblInfo->setStyleSheet(QStringLiteral("color: #1F4E79;"));
  lblInfo->setMinimumWidth(80);
  sb->addWidget(lblInfo, 1);
  imgFirst = pageButton(sb, QStringLiteral("imgFirst"), QStringLiteral("首页"), QStyle::SP_MediaSkipBackward);
  imgPrior = pageButton(sb, QStringLiteral("imgPrior"), QStringLiteral("上一页"), QStyle::SP_ArrowLeft);
  imgNext = pageButton(sb, QStringLiteral("imgNext"), QStringLiteral("下一页"), QStyle::SP_ArrowRight);
  imgLast = pageButton(sb, QStringLiteral("imgLast"), QStringLiteral("末页"), QStyle::SP_MediaSkipForward);
  sb->addSpacing(8);
  sb->addWidget(new QLabel(QStringLiteral("当前页：")));
  edtPage = numberBox(56);
  edtPage->setObjectName(QStringLiteral("edtPage"));
  sb->addWidget(edtPage);
  imgGo = pageButton(sb, QStringLiteral("imgGo"), QStringLiteral("转到指定页"), QStyle::SP_DialogOkButton);
  sb->addSpacing(8);
  sb->addWidget(new QLabel(QStringLiteral("每页：")));
  edtPageSize = numberBox(56);
  edtPageSize->setObjectName(QStringLiteral("edtPageSize"));
  sb->addWidget(edtPageSize);
  imgSavePacket = pageButton(sb, QStringLiteral("imgSavePacket"), QStringLiteral("保存“每页记录数量”参数"),
                             QStyle::SP_DialogSaveButton);
  // The five page pictures share one handler that sends the button's object name; imgSavePacket is
  // left out and goes straight to SavePacket.
  for (QToolButton *b : {imgFirst, imgPrior, imgNext, imgLast, imgGo})
    connect(b, &QToolButton::clicked, this, [this, b] { Q_EMIT pageRequested(b->objectName()); });
  connect(edtPage, &QLineEdit::returnPressed, this, [this] { Q_EMIT pageRequested(QStringLiteral("imgGo")); });
  connect(imgSavePacket, &QToolButton::clicked, this, &TqyPageBar::SavePacket);
}

void TqyPageBar::showPaging() {
  edtPage->setText(QString::number(m_pages->page()));
  edtPageSize->setText(QString::number(m_pages->pageSize()));
  lblCount->setText(m_pages->countText());
}

// The page size box is checked first, so a bad size reports only that box. The list is changed
// only after both boxes parse. The list clamps both values: typing 10 in "每页：" becomes 30, and
// showPaging later puts the clamped value back in the box.
bool TqyPageBar::readBoxes() {
  int p = 0, c = 0;
  if (!wholeUp(edtPageSize->text(), &p)) {
    qyInfo(QStringLiteral("“每页：”中请输入每页记录数（数字）。"));
    edtPageSize->setFocus();
    return false;
  }
  if (!wholeUp(edtPage->text(), &c)) {
    qyInfo(QStringLiteral("“当前页：”中请输入页码（数字）。"));
    edtPage->setFocus();
    return false;
  }
  m_pages->setPageSize(p);
  m_pages->setPage(c);
  return true;
}

void TqyPageBar::FirstPage(const QString &typeCode) {
  if (!readBoxes())
    return;
  m_pages->setTypeCode(typeCode);
  // showPaging runs after the load, so the boxes show the page the list settled on rather than the
  // one typed.
  qyRunAction([&] { m_pages->FirstPage(); });
  showPaging();
}

void TqyPageBar::TurnPage(const QString &control, const QString &typeCode) {
  if (!readBoxes())
    return;
  m_pages->setTypeCode(typeCode);
  qyRunAction([&] { m_pages->TurnPage(control); });
  showPaging();
}

void TqyPageBar::SavePacket() {
  if (!readBoxes())
    return;
  // Showing first puts the clamped size in the box, and that clamped size is the one stored;
  // typing 10 stores 30.
  showPaging();
  // gridID comes from the source: 4 for goods, 10 for suppliers and 9 for the other partner kinds.
  if (SetPacketRec(m_pages->source().gridID, m_pages->pageSize()))
    qyInfo(QStringLiteral("成功保存“每页记录数量”参数。"));
  else
    qyError(QStringLiteral("保存“每页记录数量”参数失败。"));
}
