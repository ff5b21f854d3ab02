#pragma once
// "设置字段显隐性" (TfrmSetGridField) and "设置合计字段[数字类型]"
// (TfrmSetSumField): two lists of a grid's columns, by ShowID; every move
// between them, and every change of order, is stored at once.

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

class TfrmSetGridField : public QDialog {
  Q_OBJECT
public:
  explicit TfrmSetGridField(int gridID, QWidget *parent = nullptr);

  // Fields (FieldName) of each side, in ShowID order.
  QStringList leftFields() const;
  QStringList rightFields() const;
  // Makes a field the current one of its side.
  bool selectField(const QString &field);

  QTableWidget *lstLeft, *lstRight;
  QPushButton *btnToRight, *btnAllToRight, *btnToLeft, *btnAllToLeft, *btnUp, *btnDown, *btnOk, *btnCancel;

public Q_SLOTS:
  void btnToRightClick();
  void btnAllToRightClick();
  void btnToLeftClick();
  void btnAllToLeftClick();
  void btnUpClick();
  void btnDownClick();
  void btnOkClick();
  void btnCancelClick();

protected:
  // `flagField` is the 0/1 column the two sides stand for.
  TfrmSetGridField(int gridID, const QString &flagField, QWidget *parent);
  void build(const QString &leftTitle, const QString &rightTitle, bool ordering);

private:
  struct Item {
    QString field, caption, user;
    int showID;
    bool on;
  };
  bool reload();
  void fill();
  bool setFlag(const QList<int> &items, bool on);
  // Moves the current field of `from` to the other side (it stays current
  // there), or every field of the side that is not `on`.
  void moveCurrent(QTableWidget *from, QTableWidget *to, bool on);
  void moveAll(bool on);
  void move(int direction);
  int currentItem(QTableWidget *list) const;
  int m_gridID;
  QString m_flag;
  QList<Item> m_items;
};

class TfrmSetSumField : public TfrmSetGridField {
  Q_OBJECT
public:
  explicit TfrmSetSumField(int gridID, QWidget *parent = nullptr);
};
