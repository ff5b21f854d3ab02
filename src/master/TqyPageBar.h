#pragma once
// The status line of a paged list (TqyPagedList): the count label, a label
// for the window's own use (the tips line, the time a search took), the
// page pictures "首页", "上一页", "下一页", "末页", the box "当前页：" with
// "转到指定页", the box "每页：" and "保存“每页记录数量”参数".
//
// It reads the two boxes before every page turn (a box that holds no number
// is refused with a message), turns the page on the list and shows the new
// page number and count; the window reloads nothing itself.
//
//   auto *bar = new TqyPageBar(pages, this);
//   connect(bar, &TqyPageBar::pageRequested, this, [=](const QString &c) { bar->TurnPage(c, typeCode()); });
//   bar->FirstPage(typeCode());

#include <QFrame>

class QLabel;
class QLineEdit;
class QToolButton;
class TqyPagedList;

class TqyPageBar : public QFrame {
  Q_OBJECT
public:
  explicit TqyPageBar(TqyPagedList *pages, QWidget *parent = nullptr);

  QLabel *lblCount; // "总记录数：N条(M页)" …
  QLabel *lblInfo;  // the window's own text
  QLineEdit *edtPage, *edtPageSize; // "当前页：", "每页："
  // Named after their control: imgFirst, imgPrior, imgNext, imgLast, imgGo, imgSavePacket.
  QToolButton *imgFirst, *imgPrior, *imgNext, *imgLast, *imgGo, *imgSavePacket;

  // The boxes into the list's page size and page; false (with a message
  // and the focus in the box) when one does not hold a number.
  bool readBoxes();
  // The list's page, page size and count into the boxes and the label.
  void showPaging();
  // Page 1 of the rows of type `typeCode` (all rows when empty), counted.
  void FirstPage(const QString &typeCode);
  // A page control by name ("imgFirst" … "imgGo") over the rows of `typeCode`.
  void TurnPage(const QString &control, const QString &typeCode);
  // "保存“每页记录数量”参数": the box's page size as the grid's PacketRec.
  void SavePacket();

Q_SIGNALS:
  // A page picture was clicked or Enter pressed in "当前页：".
  void pageRequested(const QString &control);

private:
  TqyPagedList *m_pages;
};
