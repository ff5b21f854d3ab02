#pragma once
// The grid chooser of "网格风格": the DicGrid rows of a list, with a search
// line; a double-click or Enter chooses.

#include <QFrame>

class QLineEdit;
class TqyDBGrid;
class TqyDataSet;

class TfrmChooseGridID : public QFrame {
  Q_OBJECT
public:
  // `list` holds the DicGrid rows offered (owned by the caller).
  explicit TfrmChooseGridID(TqyDataSet *list, QWidget *parent = nullptr);
  // Shows the chooser as a drop-down under `anchor`.
  void popup(QWidget *anchor);
  // Keeps the rows that contain the text in any shown column.
  void search(const QString &text);
  // Chooses the current row.
  void choose();

  QLineEdit *edtSearch;
  TqyDBGrid *dbgList;

Q_SIGNALS:
  void chosen(int gridID);

protected:
  void keyPressEvent(QKeyEvent *e) override;
  bool eventFilter(QObject *o, QEvent *e) override;

private:
  TqyDataSet *m_list;
};
