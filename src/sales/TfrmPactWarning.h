#pragma once
// "合同预警": the contract warnings reviewed across contracts, read-only.
//
// "队列" lists the warnings that need attention today: not finished, valid
// today (an open start or end counts as valid), and visible to the operator.
// "查询" finds warnings by their fields, a validity range and the two flags,
// among those visible to the operator. "详情" shows the warning chosen on
// either list.
//
// A warning is visible to the operator when it is global ("全局预警"), names
// him as the responsible person or his department as the responsible
// department, or belongs to a contract within his contract search scope
// (all contracts with Y02Y02A4B05, his department's with Y02Y02A4B04,
// otherwise his own).

#include <QDate>
#include <QDialog>
#include <QHash>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class TqyBinder;
class TqyDBGrid;
class TqyDataSet;

class TfrmPactWarning : public QDialog {
  Q_OBJECT
public:
  explicit TfrmPactWarning(QWidget *parent = nullptr);

  // What the 查询 page asks for. Empty texts and invalid dates are not
  // conditions; a flag is a condition when it is Qt::Checked or Unchecked.
  struct Criteria {
    QHash<QString, QString> texts; // field -> contained text
    QDate from, to;                // validity overlapping this range
    Qt::CheckState overall = Qt::PartiallyChecked, finished = Qt::PartiallyChecked;
  };
  // The statements of both lists for the current operator (`today`: the
  // queue's day).
  static QString queueSql(const QDate &today, QVariantList *params);
  static QString querySql(const Criteria &c, QVariantList *params);
  // The text fields of the 查询 page, in their order.
  static const QStringList &textFields();

  bool FormShow();
  bool btnQueryClick();
  void btnCloseClick() { reject(); }
  // Shows the warning of the current row of `list` on 详情.
  void showDetail(TqyDataSet *list);

  TqyDataSet *queue() const { return m_queue; }
  TqyDataSet *found() const { return m_found; }
  TqyDataSet *detail() const { return m_detail; }
  TqyDBGrid *queueGrid() const { return m_queueGrid; }
  TqyDBGrid *foundGrid() const { return m_foundGrid; }
  QTabWidget *pages() const { return m_pages; }
  QLineEdit *criterion(const QString &field) const { return m_criteria.value(field); }
  QDateEdit *dateFrom() const { return m_from; }
  QDateEdit *dateTo() const { return m_to; }
  QCheckBox *overallBox() const { return m_overall; }
  QCheckBox *finishedBox() const { return m_finished; }

protected:
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *o, QEvent *e) override;

private:
  static QString visibleTo(QVariantList *params);
  QWidget *buildDetail();
  QWidget *buildQuery();
  Criteria currentCriteria() const;

  TqyDataSet *m_queue, *m_found, *m_detail;
  TqyBinder *m_binder = nullptr;
  TqyDBGrid *m_queueGrid = nullptr, *m_foundGrid = nullptr;
  QTabWidget *m_pages = nullptr;
  QHash<QString, QLineEdit *> m_criteria;
  QDateEdit *m_from = nullptr, *m_to = nullptr;
  QCheckBox *m_overall = nullptr, *m_finished = nullptr;
  bool m_shown = false;
};
