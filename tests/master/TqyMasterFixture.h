#pragma once
// Small helpers of the master data tests: an operator with chosen grants,
// goods and partners stored quickly.

#include "TfrmDM.h"
#include "TfrmPreview.h"
#include "TqyReportDocument.h"
#include "TqyQuery.h"
#include "TqyTransaction.h"
#include "qySql.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QtTest>

namespace master_fixture {

// Logs in operator `name` (code T01) holding exactly `codes`.
inline void loginWith(const QStringList &codes, const QString &name = QStringLiteral("测试员")) {
  TqyQuery q;
  q.execOrThrow(QStringLiteral("delete from DicAuthoritys where UserCode=?"), {QStringLiteral("T01")});
  int i = 0;
  for (const QString &c : codes)
    q.execOrThrow(QStringLiteral("insert into DicAuthoritys (UserCode, AuthorityID, Authoritied, AuthorityCode, "
                                 "AuthorityName) values (?,?,?,?,?)"),
                  {QStringLiteral("T01"), QStringLiteral("X%1").arg(++i, 4, 10, QLatin1Char('0')), 2, c, c});
  frmDM->op.OperatorCode = QStringLiteral("T01");
  frmDM->op.OperatorName = name;
  frmDM->op.RoleCode.clear();
  frmDM->op.BusinessDate = QDateTime(QDate(2024, 5, 20), QTime(0, 0));
  // As a login does: the company data set that every report reads.
  QString err;
  QVERIFY2(frmDM->reloadCompany(&err), qPrintable(err));
}

// Stores goods in one transaction: code, name, type.
struct Goods {
  QString code, name, type;
};
inline void storeGoods(const QList<Goods> &goods) {
  TqyTransaction tx;
  QString err;
  QVERIFY2(tx.begin(&err), qPrintable(err));
  TqyQuery q;
  for (const Goods &g : goods)
    q.execOrThrow(QStringLiteral("insert into TGoods (GoodsCode, GoodsName, GoodsType) values (?,?,?)"),
                  {g.code, g.name, g.type});
  QVERIFY2(tx.commit(&err), qPrintable(err));
}

// `n` goods G0001 ... (or another prefix) with types 01, 0101, 02 in turn.
inline QList<Goods> numberedGoods(int n, const QString &prefix = QStringLiteral("G")) {
  static const QStringList types{QStringLiteral("01"), QStringLiteral("0101"), QStringLiteral("02")};
  QList<Goods> r;
  for (int i = 1; i <= n; ++i)
    r << Goods{prefix + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i),
               types[(i - 1) % 3]};
  return r;
}

inline QStringList column(const QString &sql, const QVariantList &params = {}) {
  QStringList r;
  TqyQuery q;
  q.execOrThrow(sql, params);
  while (q.next())
    r << q.value(0).toString();
  return r;
}

inline void storePartner(const QString &flag, const QString &code, const QString &name,
                         const QString &salesman = QString(), const QString &type = QStringLiteral("01")) {
  QVERIFY2(ExecSql(QStringLiteral("insert into TClient (ClientFlag, ClientCode, ClientName, ClientType, "
                                  "ClientSalesman, ClientContact, ClientTel) values (?,?,?,?,?,?,?)"),
                   {flag, code, name, type, salesman, name + QStringLiteral("联系人"), QStringLiteral("0755-1")}),
           qPrintable(code));
}

// What a user types into a bound box (bound boxes take typed text).
inline void type(QWidget *w, const QString &text) {
  if (auto *e = qobject_cast<QLineEdit *>(w)) {
    e->setText(text);
    Q_EMIT e->textEdited(text);
  } else if (auto *c = qobject_cast<QComboBox *>(w)) {
    c->setEditText(text);
  } else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
    p->setPlainText(text);
  }
}

// Every text a print preview shows, one a line.
inline QString printedText(TfrmPreview *p) {
  QString r;
  for (const TqyReportPage &page : p->document()->pages)
    for (const TqyReportItem &i : page.items)
      r += i.text + QLatin1Char('\n');
  return r;
}

} // namespace master_fixture
