/*
 * Builds a modal form with one editor for each parameter the report's template declares, each
 * filled from the report's current value. Every case appends exactly one reader lambda, so
 * `readers` stays index-aligned with `params`. After the user accepts, the i-th reader gives the
 * value of the i-th parameter. Values are written back only on acceptance.
 */
#include "qyReportParameters.h"

#include "TqyReport.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

bool qyAskReportParameters(TqyReport *report, QWidget *parent) {
  // A copy is taken so that the indices used after exec match the readers built from it.
  const QList<TqyReportParameter> params = report->reportTemplate().parameters;
  if (params.isEmpty())
    return true;
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("dlgReportParameters"));
  dlg.setWindowTitle(report->reportTemplate().name.isEmpty()
                         ? QStringLiteral("打印参数")
                         : QStringLiteral("打印参数 - %1").arg(report->reportTemplate().name));
  auto *form = new QFormLayout;
  QList<std::function<QVariant()>> readers;
  for (const TqyReportParameter &p : params) {
    const QVariant initial = report->parameter(p.name);
    QWidget *editor = nullptr;
    switch (p.type) {
    case TqyReportParameter::Number: {
      auto *e = new QDoubleSpinBox;
      e->setDecimals(p.decimals);
      e->setRange(p.min, p.max);
      // QDoubleSpinBox clamps to the range set just before, so a missing value (0) or one outside
      // min..max shows as the nearest bound.
      e->setValue(initial.toDouble());
      e->setAlignment(Qt::AlignRight);
      readers << [e] { return QVariant(e->value()); };
      editor = e;
      break;
    }
    case TqyReportParameter::Date: {
      auto *e = new QDateEdit(initial.toDate());
      e->setCalendarPopup(true);
      e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
      readers << [e] { return QVariant(e->date()); };
      editor = e;
      break;
    }
    case TqyReportParameter::Text: {
      auto *e = new QLineEdit(initial.toString());
      readers << [e] { return QVariant(e->text()); };
      editor = e;
      break;
    }
    }
    editor->setObjectName(p.name);
    editor->setMinimumWidth(160);
    QString caption = p.caption.isEmpty() ? p.name : p.caption;
    // The full-width colon is added only once: "日期" becomes "日期：", while "日期：" stays as it is.
    if (!caption.endsWith(QChar(0xFF1A)))
      caption += QChar(0xFF1A); // "："
    form->addRow(caption, editor);
  }
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  // Installing the layout on the dialog reparents the form's editors to it; they die with `dlg` at
  // return, after the readers have last been called.
  auto *v = new QVBoxLayout(&dlg);
  v->addLayout(form);
  v->addWidget(buttons);
  if (dlg.exec() != QDialog::Accepted)
    return false;
  // This runs only after acceptance, so a cancel leaves every parameter of the report unchanged.
  for (int i = 0; i < params.size(); ++i)
    report->setParameter(params[i].name, readers[i]());
  return true;
}
