/*
 * Tests qyCheckAuthority, which returns true when the operator in frmDM->op is refused a code,
 * against rows written straight into DicAuthoritys. It also checks the shipped permission template
 * with the Admin and R001 grants over it, and the partner name lookup through qyClientNamesLike
 * and CompleteClientName. Each test gets a fresh TqyTestDb from init. The operator is set by
 * writing frmDM->op fields directly, so no login runs and SysLog is empty until a check writes to
 * it.
 */
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "qyAuthority.h"
#include "qyClientNames.h"
#include "qySql.h"

#include <QComboBox>
#include <QSet>
#include <QtTest>

// The permission check, the permission template and the partner name
// completion that the restriction codes narrow.
class TestAuthority : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  // Counts every SysLog row; tests compare the count before and after a call so that only the rows
  // that call added are counted.
  static int logRows() { return qyScalar("select count(*) from SysLog").toInt(); }
  // Adds one permission row for a user. The state is the Authoritied value: the check data treat 2
  // and 3 as granting and 1 as refusing. The AuthorityID is the code prefixed with 99.
  static void grant(const QString &user, const QString &code, int state) {
    QVERIFY(ExecSql("insert into DicAuthoritys (UserCode, AuthorityID, Authoritied, AuthorityCode, AuthorityName, "
                    "AuthorityRemark) values (?,?,?,?,?,?)",
                    {user, "99" + code, state, code, "测试", ""}));
  }
  // Sets only these four operator fields; the rest of frmDM->op is left as it was.
  static void setOperator(const QString &code, const QString &name, const QString &dept, const QString &role) {
    frmDM->op.OperatorCode = code;
    frmDM->op.OperatorName = name;
    frmDM->op.OperatorDept = dept;
    frmDM->op.RoleCode = role;
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  void check_data() {
    QTest::addColumn<int>("own");      // Authoritied of the operator's row, 0 = no row
    QTest::addColumn<int>("role");     // the same for the role's row
    QTest::addColumn<QString>("roleCode");
    QTest::addColumn<bool>("stray");   // a granted row whose UserCode is empty
    QTest::addColumn<bool>("granted");
    QTest::newRow("own granted") << 2 << 0 << "" << false << true;
    QTest::newRow("own partly granted") << 3 << 0 << "" << false << true;
    QTest::newRow("role grants") << 1 << 2 << "R9" << false << true;
    QTest::newRow("role refusal keeps own grant") << 2 << 1 << "R9" << false << true;
    QTest::newRow("both refuse") << 1 << 1 << "R9" << false << false;
    QTest::newRow("no rows") << 0 << 0 << "R9" << false << false;
    QTest::newRow("empty role code adds nothing") << 1 << 0 << "" << true << false;
    QTest::newRow("role without rows") << 0 << 0 << "R8" << false << false;
  }
  void check() {
    QFETCH(int, own);
    QFETCH(int, role);
    QFETCH(QString, roleCode);
    QFETCH(bool, stray);
    QFETCH(bool, granted);
    const QString code = QStringLiteral("X01Y01A1B01");
    if (own)
      grant("T1", code, own);
    if (role)
      grant("R9", code, role);
    if (stray)
      grant("", code, 2);
    // The quote in the name must come back unchanged from SysLog, as checked below.
    setOperator("T1", "测'试员", "销售部", roleCode);
    TqyScriptedDialogs dialogs;
    // The silent run goes first and must add neither a log row nor a dialog, so the dialog count
    // after the interactive run is exactly that run's dialogs.
    for (bool interactive : {false, true}) {
      const int before = logRows();
      QCOMPARE(qyCheckAuthority(code, interactive), !granted);
      // Only a granted interactive check is logged; only a refused one speaks.
      QCOMPARE(logRows() - before, interactive && granted ? 1 : 0);
      QCOMPARE(dialogs.count(), interactive && !granted ? 1 : 0);
    }
    if (!granted) {
      QCOMPARE(dialogs.last().text, QStringLiteral("您没有该操作权限，请联系管理员！"));
      QCOMPARE(dialogs.last().caption, QStringLiteral("提示"));
      QCOMPARE(dialogs.last().icon, TqyDialogs::Information);
      return;
    }
    // Reads the newest SysLog row, the one with the highest LogID, which the granted interactive
    // check just wrote; its LogDate must lie within a minute of now.
    TqyQuery q;
    q.execOrThrow("select LogDate, LogOCode, LogOName, LogODept, LogACode from SysLog order by LogID desc");
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), QStringLiteral("T1"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("测'试员"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("销售部"));
    QCOMPARE(q.value(4).toString(), code);
    QVERIFY(qAbs(q.value(0).toDateTime().secsTo(QDateTime::currentDateTime())) < 60);
  }

  void oddCodesAreRefusedQuietlyWhenSilent() {
    setOperator("0001", "Admin", "", "");
    TqyScriptedDialogs dialogs;
    QVERIFY(qyCheckAuthority("S01'M01", false));
    QVERIFY(qyCheckAuthority("", false));
    QCOMPARE(dialogs.count(), 0);
    // Without a logged-in operator nothing is granted.
    setOperator("", "", "", "");
    // An empty OperatorCode refuses S01M01, a code that Admin holds in the shipped template.
    QVERIFY(qyCheckAuthority("S01M01", false));
  }

  // The shipped template: a tree with two characters per level, every code
  // once, and the Admin operator holding every code but the two inverted
  // restriction codes.
  void shippedTemplate() {
    TqyQuery q;
    // Ordering by AuthorityID puts each parent before its children, because a parent's ID is a
    // prefix of theirs, so the parent lookup below finds parents already inserted.
    q.execOrThrow("select AuthorityID, AuthorityCode, Authoritied from DicAuthority order by AuthorityID");
    QSet<QString> ids, codes;
    while (q.next()) {
      const QString id = q.value(0).toString(), code = q.value(1).toString();
      QVERIFY2(id.size() % 2 == 0 && !id.isEmpty(), qPrintable(id));
      if (id.size() > 2)
        QVERIFY2(ids.contains(id.left(id.size() - 2)), qPrintable(id));
      QVERIFY2(!codes.contains(code), qPrintable(code));
      QCOMPARE(q.value(2).toInt(), 1);
      ids.insert(id);
      codes.insert(code);
    }
    // Codes that windows check, sampled from every group.
    for (const char *c : {"S01M01", "S01M05G", "S02M05A04", "S03B01B08", "S03B02B08", "Y01Y01A1B11", "Y02Y02A4B05",
                          "O01Y02A1B05", "O02Y02A3B11B4", "O03Y03A2B12B", "O03Y03A4B13B3", "O03Y04A1B10B5"})
      QVERIFY2(codes.contains(QString::fromLatin1(c)), c);
    // Both 0001 and R001 have exactly as many DicAuthoritys rows as the template has IDs.
    for (const char *owner : {"0001", "R001"})
      QCOMPARE(qyScalar("select count(*) from DicAuthoritys where UserCode=?", {owner}).toInt(), int(ids.size()));
    QCOMPARE(qyScalar("select OperatorType from DicOperator where OperatorCode='R001'").toString(), QStringLiteral("角色"));
    QCOMPARE(qyScalar("select OperatorName from DicOperator where OperatorCode='0001'").toString(), QStringLiteral("Admin"));

    setOperator("0001", "Admin", "", "");
    TqyScriptedDialogs dialogs;
    QStringList refused;
    // Only silent checks run here, so the loop must leave SysLog and the dialogs untouched;
    // refused codes are collected and sorted before the comparison.
    for (const QString &c : codes)
      if (qyCheckAuthority(c, false))
        refused << c;
    refused.sort();
    QCOMPARE(refused, QStringList({"S03B02B08", "S03B03B08"}));
    QCOMPARE(logRows(), 0);
    QCOMPARE(dialogs.count(), 0);
  }

  void completeClientName() {
    const QVariantList rows[] = {{"客户", "C1", "O'Neil 贸易", "张三"},
                                 {"客户", "C2", "北方机电", "李四"},
                                 {"供应商", "S1", "北方钢材", "张三"},
                                 {"供应商", "S2", "北方木业", "李四"}};
    for (const QVariantList &r : rows)
      QVERIFY(ExecSql("insert into TClient (ClientFlag, ClientCode, ClientName, ClientSalesman) values (?,?,?,?)", r));
    setOperator("0001", "Admin", "", "");
    // Names with either partner flag match, because the operator holds no restriction code yet.
    QCOMPARE(qyClientNamesLike("北方"), QStringList({"北方机电", "北方钢材", "北方木业"}));
    // A quote in the name, and letters in any case.
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText("o'neil");
    // Lower-case typed text still finds O'Neil 贸易, and with a single match the box's text becomes
    // that name.
    CompleteClientName(&combo);
    QCOMPARE(combo.currentText(), QStringLiteral("O'Neil 贸易"));
    combo.setEditText("北方");
    CompleteClientName(&combo);
    // Several matches fill the list with all three names; no match empties it.
    QCOMPARE(combo.count(), 3);
    combo.setEditText("无此单位");
    CompleteClientName(&combo);
    QCOMPARE(combo.count(), 0);

    // Holding a restriction code narrows that kind of partner to the
    // operator's own.
    setOperator("T2", "张三", "", "");
    // S03B02B08 narrows customers to rows whose ClientSalesman is the operator's name, 张三: 北方机电
    // belongs to 李四 and drops out, while both suppliers stay.
    grant("T2", "S03B02B08", 2);
    QCOMPARE(qyClientNamesLike("北方"), QStringList({"北方钢材", "北方木业"}));
    // Adding S03B03B08 narrows suppliers the same way and leaves 北方钢材 as the only name, which
    // CompleteClientName then puts into the box.
    grant("T2", "S03B03B08", 2);
    QCOMPARE(qyClientNamesLike("北方"), QStringList({"北方钢材"}));
    combo.setEditText("北方");
    CompleteClientName(&combo);
    QCOMPARE(combo.currentText(), QStringLiteral("北方钢材"));
  }
};

QTEST_MAIN(TestAuthority)
#include "tst_authority.moc"
