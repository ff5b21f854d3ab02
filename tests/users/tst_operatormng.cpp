/*
 * Tests the operator-management window against a fresh test database for each test: init builds
 * TqyTestDb and logs in as 0001, and cleanup drops it. Each test opens TfrmOperatorMng under
 * scripted dialogs and loads it with FormShow. It then drives the operator or role page by calling
 * button handlers directly and typing through type(). It checks the widgets and the DicOperator
 * and DicAuthoritys rows read back by stored, templateRows and password. Grant states are compared
 * as integers: 1 is not granted, 2 is granted, and 3 is a group whose children are mixed.
 */
#include "TfrmOperatorMng.h"
#include "TqyAuthorityTree.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyPassword.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyShots.h"
#include "TqyTestDb.h"
#include "qyAuthority.h"
#include "qyOperatorLogin.h"
#include "qySql.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

// "管理操作员": operators and roles with their grant trees.
class TestOperatorMng : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  // Writes the session fields of frmDM->op directly, so permission checks and the "current login"
  // rule see this operator. The department is cleared so that a value from an earlier login does
  // not carry over.
  static void loginAs(const QString &code, const QString &name, const QString &role = QString()) {
    frmDM->op.OperatorCode = code;
    frmDM->op.OperatorName = name;
    frmDM->op.RoleCode = role;
    frmDM->op.OperatorDept.clear();
  }
  // What the user types into a line edit (the binder takes typed text).
  static void type(QLineEdit *e, const QString &text) {
    e->setText(text);
    // setText resets the modified flag to false and emits only textChanged. The flag is set again
    // and textEdited is emitted by hand, so the binder reacts as it would to real typing.
    e->setModified(true);
    Q_EMIT e->textEdited(text);
  }
  // Maps AuthorityID to Authoritied for one user code. IDs with no row are absent from the map, so
  // callers use value(key, 1) or compare sizes.
  static QHash<QString, int> stored(const QString &code) {
    QHash<QString, int> r;
    TqyQuery q;
    q.execOrThrow("select AuthorityID, Authoritied from DicAuthoritys where UserCode=?", {code});
    while (q.next())
      r.insert(q.value(0).toString(), q.value(1).toInt());
    return r;
  }
  // Counts every template row, which is the number of grant rows a saved operator is expected to
  // have.
  static int templateRows() { return qyScalar("select count(*) from DicAuthority").toInt(); }
  static QString password(const QString &code) {
    return qyScalar("select OperatorPassWord from DicOperator where OperatorCode=?", {code}).toString();
  }
  // A new operator made through the window, with the given nodes checked.
  static bool addOperator(TqyOperatorPage *p, const QString &code, const QString &name, const QString &pw,
                          const QStringList &checked) {
    // btnNewClick may refuse, for example when the logged-in operator lacks the right, so editing
    // is checked before anything is typed. Each checked ID must name a node of the tree.
    p->btnNewClick();
    if (!p->isEditing())
      return false;
    type(p->edtCode, code);
    type(p->edtName, name);
    type(p->edtPassWord, pw);
    for (const QString &id : checked)
      p->tvAuthority->item(id)->setCheckState(0, Qt::Checked);
    return p->btnSaveClick();
  }

private Q_SLOTS:
  void init() {
    // A new database per test keeps rows added by one test out of the next.
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    loginAs("0001", "Admin");
  }
  void cleanup() { db.reset(); }

  void treeOfTheTemplate() {
    TqyScriptedDialogs dialogs;
    TfrmOperatorMng w;
    w.FormShow();
    TqyAuthorityTree *t = w.pageOperator->tvAuthority;
    // One tree node per template row; the parent links below come from cutting two characters off
    // the ID.
    QCOMPARE(t->nodes().size(), templateRows());
    // Two characters of AuthorityID per level.
    QCOMPARE(t->item("01050401")->parent(), t->item("010504"));
    QCOMPARE(t->item("010504")->parent(), t->item("0105"));
    QCOMPARE(t->item("0105")->parent(), t->item("01"));
    QVERIFY(!t->item("01")->parent());
    // Plain nodes read "ID-name". In the remark case below, the ID has 8 characters and the name
    // 2, making 10, so 10 U+3000 spaces pad it to 20 before the "|".
    QCOMPARE(t->item("010504")->text(0), QStringLiteral("010504-操作日志"));
    // A remark follows ideographic spaces up to 20 characters of ID and name.
    QCOMPARE(t->item("01050405")->text(0),
             QStringLiteral("01050405-打印") + QString(10, QChar(0x3000)) + QStringLiteral("|注释：") +
                 qyScalar("select AuthorityRemark from DicAuthority where AuthorityID='01050405'").toString());
    // Read-only until editing; the popup entries only while editing.
    QVERIFY(!(t->item("0101")->flags() & Qt::ItemIsUserCheckable));
    // mniAll is hidden while the page is only showing rows.
    QVERIFY(!w.pageOperator->mniAll->isVisible());
    // Passwords never reach the list.
    QVERIFY(!w.pageOperator->cds->hasField("OperatorPassWord"));
    QVERIFY(w.pageOperator->edtPassWord->text().isEmpty());
    // Each page lists only its own kind of row: the operator page starts on Admin, the role page
    // on a role.
    QCOMPARE(w.pageOperator->cds->text("OperatorName"), QStringLiteral("Admin"));
    QCOMPARE(w.pageRole->cds->text("OperatorName"), QStringLiteral("业务员"));
    qyShot(&w, "operatormng.png");
  }

  void newOperatorWithGrants() {
    TqyScriptedDialogs dialogs;
    TfrmOperatorMng w;
    w.FormShow();
    TqyOperatorPage *p = w.pageOperator;
    // The count is taken before saving, so the new row can be checked as exactly one more.
    const int operators = p->cds->recordCount();
    p->btnNewClick();
    QVERIFY(p->isEditing());
    // While editing, only Save and Cancel are enabled, and the second tab stays disabled until the
    // edit ends.
    QVERIFY(!p->btnNew->isEnabled() && p->btnSave->isEnabled() && p->btnCancel->isEnabled());
    // New operators start enabled.
    QVERIFY(p->chkEnabled->isChecked());
    QVERIFY(p->tvAuthority->item("0101")->flags() & Qt::ItemIsUserCheckable);
    QVERIFY(p->mniAll->isVisible() && p->mniNone->isVisible());
    QVERIFY(!w.pgcOperator->isTabEnabled(1));
    // Nothing granted to start with.
    for (int s : p->tvAuthority->states())
      QCOMPARE(s, 1);

    // Code and name are required; nothing is stored without them.
    QVERIFY(!p->btnSaveClick());
    // Validation stops at the first empty field, code before name. A refused save leaves the page
    // editing and writes no row.
    QCOMPARE(dialogs.lastText(), QStringLiteral("操作员编号不能为空！"));
    type(p->edtCode, "T01");
    QVERIFY(!p->btnSaveClick());
    QCOMPARE(dialogs.lastText(), QStringLiteral("操作员名称不能为空！"));
    QCOMPARE(qyScalar("select count(*) from DicOperator where OperatorCode='T01'").toInt(), 0);
    QVERIFY(p->isEditing());

    type(p->edtName, "测试员");
    // The quote in the password must survive storing and the later login unchanged.
    type(p->edtPassWord, "pw'1");
    // Checking a group checks all of it; one action off makes it partly granted.
    p->tvAuthority->item("0103")->setCheckState(0, Qt::Checked);
    p->tvAuthority->item("010303")->setCheckState(0, Qt::Unchecked);
    p->tvAuthority->item("0101")->setCheckState(0, Qt::Checked);
    QCOMPARE(p->tvAuthority->state("010301"), 2);
    QCOMPARE(p->tvAuthority->state("0103"), 3);
    QCOMPARE(p->tvAuthority->state("01"), 3);
    dialogs.clear();
    QVERIFY(p->btnSaveClick());
    QCOMPARE(dialogs.texts(), QStringList{"恭喜您，系统成功保存操作员及其权限！"});
    QVERIFY(!p->isEditing());
    QVERIFY(w.pgcOperator->isTabEnabled(1));
    QCOMPARE(p->cds->recordCount(), operators + 1);

    // One grant row per template code, with the tree's states.
    const QHash<QString, int> g = stored("T01");
    // Every template code gets a row, including the unchecked ones stored as 1, such as 0104 and
    // 0201.
    QCOMPARE(g.size(), templateRows());
    QCOMPARE(g.value("01"), 3);
    QCOMPARE(g.value("0101"), 2);
    QCOMPARE(g.value("0103"), 3);
    QCOMPARE(g.value("010301"), 2);
    QCOMPARE(g.value("010303"), 1);
    QCOMPARE(g.value("0104"), 1);
    QCOMPARE(g.value("0201"), 1);
    // The password is a hash that logs in; the box shows nothing.
    QVERIFY(TqyPassword::isHash(password("T01")));
    QVERIFY(!password("T01").contains("pw'1"));
    QCOMPARE(qyAuthenticateOperator("测试员", "pw'1"), QStringLiteral("T01"));
    QVERIFY(p->edtPassWord->text().isEmpty());
    // The grants take effect.
    loginAs("T01", "测试员");
    QVERIFY(!qyCheckAuthority("S01M03", false));
    QVERIFY(!qyCheckAuthority("S01M03A01", false));
    QVERIFY(qyCheckAuthority("S01M03A03", false));
    QVERIFY(qyCheckAuthority("S01M04", false));
  }

  void eachRowShowsItsOwnGrants() {
    TqyScriptedDialogs dialogs;
    // A code added to the template after the operators were saved.
    QVERIFY(ExecSql("insert into DicAuthority (UserCode, AuthorityID, Authoritied, AuthorityCode, AuthorityName, "
                    "AuthorityRemark) values ('', '0199', 2, 'S01M99', '新功能', '')"));
    TfrmOperatorMng w;
    w.FormShow();
    TqyOperatorPage *p = w.pageOperator;
    // T02 is created after the insert, so it gets a row for 0199 too.
    QVERIFY(addOperator(p, "T02", "少权者", "", {"0101"}));
    // Admin (nearly everything) first, then the operator with one grant:
    // the tree shows exactly the second one's rows.
    QVERIFY(p->cds->locate("OperatorCode", "0001"));
    // Admin's 0102 shows as granted, and 0199 shows 1 because a missing row reads as not granted
    // rather than taking the template's value.
    QCOMPARE(p->tvAuthority->state("0102"), 2);
    QCOMPARE(p->tvAuthority->state("0199"), 1);
    QVERIFY(p->cds->locate("OperatorCode", "T02"));
    const QHash<QString, int> states = p->tvAuthority->states();
    const QHash<QString, int> rows = stored("T02");
    // Only leaf nodes are compared, since group states are derived from their children. A missing
    // row is expected to show as 1.
    for (auto it = states.cbegin(); it != states.cend(); ++it)
      if (p->tvAuthority->item(it.key())->childCount() == 0)
        QCOMPARE(it.value(), rows.value(it.key(), 1));
    // Moving to T02 replaces Admin's states rather than merging with them.
    QCOMPARE(p->tvAuthority->state("0102"), 1);
    // The role page likewise shows the role's rows.
    QCOMPARE(w.pageRole->tvAuthority->state("0101"), stored("R001").value("0101"));

    // Saving Admin without touching the tree grants nothing new.
    QVERIFY(p->cds->locate("OperatorCode", "0001"));
    // Saving writes 0199 for Admin as 1, not the template's 2, and fills Admin up to one row per
    // template code.
    p->btnEditClick();
    QVERIFY(p->btnSaveClick());
    QCOMPARE(stored("0001").value("0199"), 1);
    QCOMPARE(stored("0001").size(), templateRows());
  }

  void passwordKeptUnlessTyped() {
    TqyScriptedDialogs dialogs;
    TfrmOperatorMng w;
    w.FormShow();
    TqyOperatorPage *p = w.pageOperator;
    QVERIFY(addOperator(p, "T03", "王五", "old", {}));
    const QString hash = password("T03");
    p->btnEditClick();
    // In edit mode the code and name are locked, and the password box starts empty.
    QVERIFY(p->edtCode->isReadOnly() && p->edtName->isReadOnly());
    QVERIFY(p->edtPassWord->text().isEmpty());
    type(p->edtTel, "020-123");
    p->chkEnabled->setChecked(false);
    QVERIFY(p->btnSaveClick());
    // The hash is unchanged because nothing was typed into the password box.
    QCOMPARE(password("T03"), hash);
    QCOMPARE(qyScalar("select OperatorTel from DicOperator where OperatorCode='T03'").toString(),
             QStringLiteral("020-123"));
    // Disabled: no login, and not offered as a role either way.
    QCOMPARE(qyAuthenticateOperator("王五", "old"), QString());
    p->btnEditClick();
    p->chkEnabled->setChecked(true);
    // A typed password replaces the hash; the old one no longer logs in.
    type(p->edtPassWord, "new");
    QVERIFY(p->btnSaveClick());
    QCOMPARE(qyAuthenticateOperator("王五", "new"), QStringLiteral("T03"));
    QCOMPARE(qyAuthenticateOperator("王五", "old"), QString());
    // Cancel drops what was typed.
    p->btnEditClick();
    type(p->edtTel, "999");
    // Cancel restores the field from the stored row and writes nothing.
    p->btnCancelClick();
    QCOMPARE(p->edtTel->text(), QStringLiteral("020-123"));
    QCOMPARE(qyScalar("select OperatorTel from DicOperator where OperatorCode='T03'").toString(),
             QStringLiteral("020-123"));
  }

  void anotherAdministratorSavedFirst() {
    TqyScriptedDialogs dialogs;
    TfrmOperatorMng a, b;
    // T04 is added before b loads, so both windows hold the same row.
    a.FormShow();
    QVERIFY(addOperator(a.pageOperator, "T04", "赵六", "", {"0101"}));
    b.FormShow();
    QVERIFY(a.pageOperator->cds->locate("OperatorCode", "T04"));
    QVERIFY(b.pageOperator->cds->locate("OperatorCode", "T04"));
    a.pageOperator->btnEditClick();
    b.pageOperator->btnEditClick();
    b.pageOperator->tvAuthority->item("0102")->setCheckState(0, Qt::Checked);
    // b saves first; a's later save on the same row must be refused.
    QVERIFY(b.pageOperator->btnSaveClick());
    a.pageOperator->tvAuthority->item("0104")->setCheckState(0, Qt::Checked);
    dialogs.clear();
    // The refused save keeps a editing with its unsaved checks, and the stored rows stay as b
    // wrote them.
    QVERIFY(!a.pageOperator->btnSaveClick());
    QCOMPARE(dialogs.texts(), QStringList{"编辑冲突，保存操作被终止！"});
    QVERIFY(a.pageOperator->isEditing());
    QCOMPARE(a.pageOperator->tvAuthority->state("0104"), 2); // the input stays
    // What the other administrator saved stands.
    QCOMPARE(stored("T04").value("0102"), 2);
    QCOMPARE(stored("T04").value("0104"), 1);
    // Cancel shows the grants as stored now.
    a.pageOperator->btnCancelClick();
    QCOMPARE(a.pageOperator->tvAuthority->state("0102"), 2);
  }

  void deletingOperators() {
    TqyScriptedDialogs dialogs;
    TfrmOperatorMng w;
    w.FormShow();
    TqyOperatorPage *p = w.pageOperator;
    QVERIFY(addOperator(p, "T05", "孙七", "", {"0101"}));
    QVERIFY(addOperator(p, "T06", "周八", "", {"0101"}));
    // TSend refers to the operator by name (SendMaker), not by code; two rows give the count 2.
    QVERIFY(ExecSql("insert into TSend (SendCode, SendMaker, SendGoods) values ('S1', '孙七', '样品')"));
    QVERIFY(ExecSql("insert into TSend (SendCode, SendMaker, SendGoods) values ('S2', '孙七', '样品')"));
    // In use: the message of the place with the count; nothing deleted.
    QVERIFY(p->cds->locate("OperatorCode", "T05"));
    dialogs.clear();
    // The answer confirms the first prompt, so the refusal comes from the in-use check, not from
    // the user.
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(!p->btnDeleteClick());
    QCOMPARE(dialogs.messages().first().text, QStringLiteral("删除操作不可恢复，您确定要删除当前操作员吗？"));
    QVERIFY(dialogs.lastText().contains("2"));
    // The message is the DicCOperator text for this table and field, with #RecordCount replaced by
    // the count of referring rows.
    QCOMPARE(dialogs.lastText(), qyScalar("select CShowText from DicCOperator where CTableName='TSend' and "
                                          "COperatorField='SendMaker'")
                                     .toString()
                                     .replace("#RecordCount", "2"));
    QCOMPARE(qyScalar("select count(*) from DicOperator where OperatorCode='T05'").toInt(), 1);
    // The refused delete leaves the grant rows in place.
    QCOMPARE(stored("T05").size(), templateRows());
    // Cancel keeps it; not in use and confirmed: the row and its grants go.
    QVERIFY(p->cds->locate("OperatorCode", "T06"));
    // Cancelling the confirmation deletes nothing; confirming deletes the row and all its grants.
    dialogs.answer(TqyDialogs::AnswerCancel);
    QVERIFY(!p->btnDeleteClick());
    QCOMPARE(qyScalar("select count(*) from DicOperator where OperatorCode='T06'").toInt(), 1);
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(p->btnDeleteClick());
    QCOMPARE(qyScalar("select count(*) from DicOperator where OperatorCode='T06'").toInt(), 0);
    QCOMPARE(stored("T06").size(), 0);
    // The operator who is logged in stays.
    QVERIFY(p->cds->locate("OperatorCode", "0001"));
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(!p->btnDeleteClick());
    QCOMPARE(dialogs.lastText(), QStringLiteral("不能删除当前登录的操作员！"));
  }

  void rolesAndTheRoleList() {
    TqyScriptedDialogs dialogs;
    TfrmOperatorMng w;
    w.FormShow();
    TqyOperatorPage *r = w.pageRole;
    r->btnNewClick();
    // New on the role page sets the row's type to the role value.
    QCOMPARE(r->cds->text("OperatorType"), QStringLiteral("角色"));
    type(r->edtCode, "R002");
    type(r->edtName, "仓管");
    // setAll(true) checks every node, so the top group 01 is stored as 2.
    r->tvAuthority->setAll(true);
    QVERIFY(r->btnSaveClick());
    QCOMPARE(dialogs.lastText(), QStringLiteral("恭喜您，系统成功保存角色及其权限！"));
    QCOMPARE(stored("R002").value("01"), 2);
    // R001 is disabled straight in the database, so only the new role should be offered.
    QVERIFY(ExecSql("update DicOperator set OperatorEnabled=false where OperatorCode='R001'"));

    // The role list of the operator page: enabled roles only.
    TqyOperatorPage *p = w.pageOperator;
    p->btnNewClick();
    // The role combo is filled when it gets focus, so it reflects the database at that moment. It
    // starts with a blank entry for "no role".
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(p->cbbRole, &in);
    QStringList offered;
    for (int i = 0; i < p->cbbRole->count(); ++i)
      offered << p->cbbRole->itemText(i);
    QCOMPARE(offered, QStringList({"", "仓管"}));
    type(p->edtCode, "T07");
    type(p->edtName, "吴九");
    p->cbbRole->setCurrentIndex(1);
    QVERIFY(p->btnSaveClick());
    // The operator gets the role's grants at the next check.
    loginAs("T07", "吴九", "R002");
    QVERIFY(!qyCheckAuthority("S01M04", false));
    loginAs("0001", "Admin");

    // A role in use stays; an unused one goes with its grants.
    QVERIFY(r->cds->locate("OperatorCode", "R002"));
    dialogs.clear();
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(!r->btnDeleteClick());
    QCOMPARE(dialogs.texts(),
             QStringList({"删除操作不可恢复，您确定要删除当前角色吗？", "该角色已经被使用，不能删除！"}));
    // Clearing the reference lets the same delete go through and remove the role's grants.
    QVERIFY(ExecSql("update DicOperator set OperatorRole='' where OperatorCode='T07'"));
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(r->btnDeleteClick());
    QCOMPARE(qyScalar("select count(*) from DicOperator where OperatorCode='R002'").toInt(), 0);
    QCOMPARE(stored("R002").size(), 0);
  }

  void refusedWithoutTheCode() {
    TqyScriptedDialogs dialogs;
    TfrmOperatorMng w;
    w.FormShow();
    QVERIFY(addOperator(w.pageOperator, "T08", "无权者", "", {"0103"}));
    // Clears two actions inside group 0103 straight in the database, leaving T08 with a mixed
    // group.
    QVERIFY(
        ExecSql("update DicAuthoritys set Authoritied=1 where UserCode='T08' and AuthorityID in ('010301','010304')"));
    loginAs("T08", "无权者");
    dialogs.clear();
    // New is refused with one message, on the operator page and on the role page alike.
    w.pageOperator->btnNewClick();
    QCOMPARE(dialogs.texts(), QStringList{"您没有该操作权限，请联系管理员！"});
    QVERIFY(!w.pageOperator->isEditing());
    w.pageRole->btnNewClick();
    QVERIFY(!w.pageRole->isEditing());
    // Edit is granted and logged.
    w.pageOperator->btnEditClick();
    QVERIFY(w.pageOperator->isEditing());
    // The permitted edit is recorded once in SysLog under T08 and action code S01M03A02.
    QCOMPARE(qyScalar("select count(*) from SysLog where LogOCode='T08' and LogACode='S01M03A02'").toInt(), 1);
  }
};

QTEST_MAIN(TestOperatorMng)
#include "tst_operatormng.moc"
