#pragma once
// "设置字段显隐性" (TfrmSetGridField) and "设置合计字段[数字类型]"
// (TfrmSetSumField): two lists of a grid's columns, by ShowID, in the
// configurable grid's look; every move between them, and every change of
// order, is stored at once.

#include <QDialog>

class QPushButton;
class TqyDBGrid;
class TqyDataSet;

class TfrmSetGridField : public QDialog {
  Q_OBJECT
public:
  explicit TfrmSetGridField(int gridID, QWidget *parent = nullptr);

  // Fields (FieldName) of each side, in ShowID order.
  QStringList leftFields() const;
  QStringList rightFields() const;
  // Makes a field the current one of its side.
  bool selectField(const QString &field);

  TqyDataSet *cdsLeft, *cdsRight; // DicGrids rows with the flag off / on
  TqyDBGrid *lstLeft, *lstRight;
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
  bool m_numbersOnly = false; // the sum fields: numbers only

private:
  struct Field {
    QString name, user;
  };
  static Field fieldOf(TqyDataSet *ds, int row);
  // Reads both sides again; each keeps its current field where it can.
  bool reload();
  bool setFlag(const QList<Field> &fields, bool on);
  // Moves the current field of `from` to the other side (it becomes the
  // current one there), or every field of `from`.
  void moveCurrent(TqyDataSet *from, bool on);
  void moveAll(TqyDataSet *from, bool on);
  void move(int direction);
  int m_gridID;
  QString m_flag;
};

class TfrmSetSumField : public TfrmSetGridField {
  Q_OBJECT
public:
  explicit TfrmSetSumField(int gridID, QWidget *parent = nullptr);
};
