#include "TqyMasterEditor.h"

#include "TqyBinder.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyImporter.h"
#include "TqyQuery.h"
#include "TqyTV.h"
#include "TqyTips.h"
#include "qyAuthority.h"
#include "qyToolButtons.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

TqyMasterEditor::TqyMasterEditor(TqyDataSet *list, int editMode, QWidget *parent)
    : QDialog(parent), EditMode(editMode), cds(list) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  binder = new TqyBinder(cds, this);
  tips = new TqyTips(this);
  tips->setInterval(8000);
  lblTips = qyTipsLabel(this);
  connect(tips, &TqyTips::tipChanged, lblTips, &QLabel::setText);
  connect(cds, &TqyDataSet::afterScroll, this, &TqyMasterEditor::loadNumbers);
}

QWidget *TqyMasterEditor::box(const QString &field) const { return m_boxes.value(field.toLower()); }

QLabel *TqyMasterEditor::caption(const QString &text) {
  auto *l = new QLabel(text);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

QLineEdit *TqyMasterEditor::addText(QGridLayout *g, int row, int col, const QString &cap, const QString &field) {
  auto *e = new QLineEdit;
  e->setObjectName(field);
  g->addWidget(caption(cap), row, col * 2);
  g->addWidget(e, row, col * 2 + 1);
  binder->bind(e, field);
  m_boxes.insert(field.toLower(), e);
  return e;
}

QComboBox *TqyMasterEditor::addCombo(QGridLayout *g, int row, int col, const QString &cap, const QString &field) {
  auto *c = new QComboBox;
  c->setObjectName(field);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  g->addWidget(caption(cap), row, col * 2);
  g->addWidget(c, row, col * 2 + 1);
  binder->bind(c, field);
  m_boxes.insert(field.toLower(), c);
  return c;
}

QLineEdit *TqyMasterEditor::addNumber(QGridLayout *g, int row, int col, const QString &cap, const QString &field) {
  // Not bound: the text is parsed on saving, so that letters typed into a
  // number box are refused instead of being stored as nothing.
  auto *e = new QLineEdit;
  e->setObjectName(field);
  e->setAlignment(Qt::AlignRight);
  g->addWidget(caption(cap), row, col * 2);
  g->addWidget(e, row, col * 2 + 1);
  m_boxes.insert(field.toLower(), e);
  m_numbers.insert(field.toLower(), e);
  m_numberOrder << field;
  m_numberCaptions.insert(e, cap);
  return e;
}

QPlainTextEdit *TqyMasterEditor::addMemo(const QString &field) {
  auto *m = new QPlainTextEdit;
  m->setObjectName(field);
  m->setTabChangesFocus(true);
  binder->bind(m, field);
  m_boxes.insert(field.toLower(), m);
  return m;
}

bool TqyMasterEditor::parseNumber(const QString &text, double *value) {
  QVariant v;
  if (!TqyImporter::convert(text, TqyFieldType::Real, &v))
    return false;
  *value = v.isNull() ? 0.0 : v.toDouble();
  return true;
}

QString TqyMasterEditor::formatNumber(const QVariant &v) {
  if (v.isNull() || !v.isValid())
    return {};
  QString s = QString::number(v.toDouble(), 'f', 2);
  while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
    s.chop(1);
  return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

void TqyMasterEditor::loadNumbers() {
  for (const QString &f : m_numberOrder)
    m_numbers.value(f.toLower())->setText(cds->isActive() && !cds->isEmpty() ? formatNumber(cds->value(f)) : QString());
}

bool TqyMasterEditor::readNumbers(QHash<QString, double> *values) {
  for (const QString &f : m_numberOrder) {
    QLineEdit *e = m_numbers.value(f.toLower());
    double d = 0;
    if (!parseNumber(e->text(), &d)) {
      QString cap = m_numberCaptions.value(e);
      if (cap.endsWith(QStringLiteral("：")))
        cap.chop(1);
      qyInfo(QStringLiteral("“%1”必须是数字，请重新输入。").arg(cap));
      e->setFocus();
      e->selectAll();
      return false;
    }
    values->insert(f, d);
  }
  return true;
}

QString TqyMasterEditor::textOf(const QString &field) const {
  const QString s = cds->value(field).toString();
  return s.isNull() ? QStringLiteral("") : s;
}

void TqyMasterEditor::setTypeBox(QLineEdit *box, const QString &group, const QSize &size) {
  m_typeBox = box;
  m_typeGroup = group;
  m_typeSize = size;
  QAction *drop = box->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  drop->setToolTip(QStringLiteral("选择类别"));
  connect(drop, &QAction::triggered, this, &TqyMasterEditor::dropDownTypes);
}

void TqyMasterEditor::dropDownTypes() {
  if (!m_editState || !m_typeBox)
    return;
  if (!m_typePanel) {
    m_typePanel = new QFrame(this, Qt::Popup);
    m_typePanel->setFrameShape(QFrame::StyledPanel);
    auto *lay = new QVBoxLayout(m_typePanel);
    lay->setContentsMargins(1, 1, 1, 1);
    m_typeTree = new QTreeWidget(m_typePanel);
    m_typeTree->setHeaderHidden(true);
    lay->addWidget(m_typeTree);
    m_tv = new TqyTV(this);
    connect(m_typeTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *i) { tvTypeDblClick(i); });
  }
  if (!qyRunAction([this] { m_tv->TvCreate(m_typeTree, m_typeGroup); }))
    return;
  m_typePanel->resize(m_typeSize);
  m_typePanel->move(m_typeBox->mapToGlobal(QPoint(0, m_typeBox->height())));
  m_typePanel->show();
  m_typeTree->setFocus();
}

void TqyMasterEditor::tvTypeDblClick(QTreeWidgetItem *item) {
  if (!item || !m_editState)
    return;
  const QString code = TqyTV::nodeCode(item);
  const QString text = item->text(0);
  const int dash = text.indexOf(QLatin1Char('-'));
  typeChosen(code, dash < 0 ? QString() : text.mid(dash + 1));
  if (m_typePanel)
    m_typePanel->hide();
}

bool TqyMasterEditor::askDelete() { return qyAsk(QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？")); }

bool TqyMasterEditor::granted(const QString &code) {
  bool denied = true;
  qyRunAction([&] { denied = qyCheckAuthority(code, true); });
  return !denied;
}

void TqyMasterEditor::closeEvent(QCloseEvent *e) {
  // Closing discards what the row holds unsaved.
  if (cds->isEditing())
    cds->cancel();
  tips->stop();
  QDialog::closeEvent(e);
}

void TqyMasterEditor::reject() {
  if (cds->isEditing())
    cds->cancel();
  tips->stop();
  QDialog::reject();
}
