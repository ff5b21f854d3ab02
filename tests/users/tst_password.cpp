/*
 * Tests operator password handling against a fresh database for each test. Old-form texts, made
 * here with DesEncryptHex and a fixed key, are accepted on a correct login and then replaced by a
 * hash, or upgraded in bulk by qyUpgradeOldPasswords. TqyPassword's crypto hooks are forced to
 * fail to show that nothing gets stored, and qyAdminPasswordEmpty and the rows that must refuse
 * login are covered. The TfrmPassWord and TfrmAccessCheck dialogs are driven through their OK
 * handlers under scripted dialogs.
 */
#include "TfrmAccessCheck.h"
#include "TfrmPassWord.h"
#include "TqyPassword.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "qyCipher.h"
#include "qyOperatorLogin.h"
#include "qySql.h"

#include <QLineEdit>
#include <openssl/evp.h>
#include <QtTest>

// Operator passwords: the old stored form and its upgrade, the password
// window, the access-code dialog.
class TestPassword : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  // Inserts straight into DicOperator, bypassing the window, so any stored text, including a
  // malformed one, can be planted.
  static void addOperator(const QString &code, const QString &name, const QString &type, const QString &stored,
                          bool enabled = true) {
    QVERIFY(ExecSql("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorPassWord, "
                    "OperatorEnabled) values (?,?,?,?,?)",
                    {code, name, type, stored, enabled}));
  }
  static QString stored(const QString &code) {
    return qyScalar("select OperatorPassWord from DicOperator where OperatorCode=?", {code}).toString();
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  void oldStoredFormLogsInOnceAndIsUpgraded_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("storedText");
    // Rows: one old-form text made with the fixed key, one fixed text in upper-case hex, and an
    // empty password stored as empty text.
    QTest::newRow("secret") << "secret" << DesEncryptHex("secret", "RVZKHB");
    QTest::newRow("upper-case digits") << "abc" << QString("48CEF37048649B37");
    QTest::newRow("empty password") << "" << "";
  }
  void oldStoredFormLogsInOnceAndIsUpgraded() {
    QFETCH(QString, password);
    QFETCH(QString, storedText);
    addOperator("T5", "老'用户", "操作员", storedText);
    // A wrong password first must be refused without touching the stored text.
    QCOMPARE(qyAuthenticateOperator("老'用户", password + "x"), QString());
    QCOMPARE(stored("T5"), storedText); // a refusal changes nothing
    QCOMPARE(qyAuthenticateOperator("老'用户", password), QStringLiteral("T5"));
    QVERIFY(TqyPassword::isHash(stored("T5")));
    // With an empty storedText, contains("") would always be true, so a placeholder is searched
    // for instead.
    QVERIFY(!stored("T5").contains(storedText.isEmpty() ? "@@" : storedText));
    // The hash now answers.
    QCOMPARE(qyAuthenticateOperator("老'用户", password), QStringLiteral("T5"));
    // Case matters: the upper-cased password plus a character is refused.
    QCOMPARE(qyAuthenticateOperator("老'用户", password.toUpper() + "!"), QString());
  }

  // Texts of the old form are replaced when the database is opened, not
  // only when their owner logs in; the password still logs in.
  void oldFormsUpgradedWhenTheDatabaseOpens() {
    addOperator("T8", "甲", "操作员", DesEncryptHex("pw甲'1", "RVZKHB"));
    addOperator("T9", "乙", "操作员", TqyPassword::hash("乙"));
    addOperator("T10", "丙", "操作员", "");
    const QString hashed = stored("T9");
    const QString old = stored("T8");
    // Only T8 holds the old form; the hash and the empty text are left as they are, so the count
    // is 1. A second run finds nothing.
    QCOMPARE(qyUpgradeOldPasswords(), 1);
    QVERIFY(!stored("T8").contains(old));
    QVERIFY(stored("T8").contains("pbkdf2-sha256$"));
    QCOMPARE(stored("T9"), hashed);
    QCOMPARE(stored("T10"), QString());
    QCOMPARE(qyUpgradeOldPasswords(), 0);
    // The same passwords log in as before; the login stores a full hash.
    QCOMPARE(qyAuthenticateOperator("甲", "pw甲"), QString());
    QCOMPARE(qyAuthenticateOperator("甲", "pw甲'1"), QStringLiteral("T8"));
    QVERIFY(TqyPassword::isHash(stored("T8")));
    QCOMPARE(qyAuthenticateOperator("甲", "pw甲'1"), QStringLiteral("T8"));
  }

  // Without fresh randomness or a derived key nothing is stored: hash()
  // throws, verify() refuses, the password window keeps the old password.
  void failedCryptoStoresNothing() {
    // The reference hash is made before the hooks are broken.
    const QString good = TqyPassword::hash("x");
    addOperator("T11", "丁", "操作员", TqyPassword::hash("old"));
    const QString before = stored("T11");
    // The first hook has RAND_bytes' signature and the second has PKCS5_PBKDF2_HMAC's; returning 0
    // reports failure.
    TqyPassword::setCryptoForTest([](unsigned char *, int) { return 0; }, nullptr);
    QVERIFY_THROWS_EXCEPTION(TqyDbError, TqyPassword::hash("x"));
    {
      TqyScriptedDialogs dlg;
      frmDM->op.OperatorCode = "T11";
      frmDM->op.OperatorName = "丁";
      TfrmPassWord w;
      w.edtOldPassWord->setText("old");
      w.edtNewPassWord->setText("new");
      w.edtCheckPassWord->setText("new");
      w.btnOKClick();
      // The window reports the failure as an error, and the stored hash stays as it was.
      QCOMPARE(dlg.last().caption, QStringLiteral("错误"));
    }
    QCOMPARE(stored("T11"), before);
    TqyPassword::setCryptoForTest(nullptr, [](const char *, int, const unsigned char *, int, int, const EVP_MD *, int,
                                              unsigned char *) { return 0; });
    QVERIFY_THROWS_EXCEPTION(TqyDbError, TqyPassword::hash("x"));
    QVERIFY(!TqyPassword::verify("x", good));
    // Passing nullptr restores the real functions; without this the broken hooks would leak into
    // later tests.
    TqyPassword::setCryptoForTest(nullptr, nullptr);
    QVERIFY(TqyPassword::verify("x", good));
  }

  void adminWithAnEmptyPassword() {
    // The update selects the row by the name Admin.
    auto setAdmin = [](const QString &text) {
      QVERIFY(ExecSql("update DicOperator set OperatorPassWord=? where OperatorName='Admin'", {text}));
    };
    // Both empty text and a hash of the empty password count as empty; an old-form text of a real
    // password does not.
    setAdmin("");
    QVERIFY(qyAdminPasswordEmpty());
    setAdmin(TqyPassword::hash(""));
    QVERIFY(qyAdminPasswordEmpty());
    setAdmin(TqyPassword::hash("管理员密码"));
    QVERIFY(!qyAdminPasswordEmpty());
    setAdmin(DesEncryptHex("x", "RVZKHB"));
    QVERIFY(!qyAdminPasswordEmpty());
  }

  void refusedRows() {
    addOperator("T6", "停用", "操作员", "", false);
    addOperator("R6", "角色甲", "角色", "");
    addOperator("T8", "乱码", "操作员", "zz00zz00zz00zz00");
    // Eight hex digits make only four bytes, not a whole eight-byte block.
    addOperator("T9", "短码", "操作员", "48cef370");
    QCOMPARE(qyAuthenticateOperator("停用", ""), QString());  // disabled
    QCOMPARE(qyAuthenticateOperator("角色甲", ""), QString()); // roles never log in
    QCOMPARE(qyAuthenticateOperator("乱码", ""), QString());   // not hex
    QCOMPARE(qyAuthenticateOperator("短码", "abc"), QString()); // not whole blocks
    QCOMPARE(qyAuthenticateOperator("无此人", ""), QString());
  }

  void passwordWindow_data() {
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("checkText");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::newRow("check differs") << "old-pw" << "n1" << "n2" << true << "新设密码与验证密码不一致，请重新输入！";
    // Refused before the old password is looked at.
    QTest::newRow("same as old") << "wrong" << "wrong" << "wrong" << true << "新设密码与原始密码一致，请重新输入！";
    QTest::newRow("wrong old password") << "wrong" << "n1" << "n1" << true << "用户密码错误，请重新输入！";
    // A disabled operator gets the same message as a wrong password.
    QTest::newRow("disabled operator") << "old-pw" << "n1" << "n1" << false << "用户密码错误，请重新输入！";
    QTest::newRow("changed") << "old-pw" << "n1" << "n1" << true << "";
  }
  void passwordWindow() {
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, checkText);
    QFETCH(bool, enabled);
    QFETCH(QString, message);
    addOperator("T7", "王五", "操作员", TqyPassword::hash("old-pw"), enabled);
    // A role sharing T7's name must keep its empty password, so the window has to update by code.
    addOperator("R7", "王五", "角色", "");
    const QString before = stored("T7");
    frmDM->op.OperatorCode = "T7";
    frmDM->op.OperatorName = "王五";
    TqyScriptedDialogs dialogs;
    TfrmPassWord w;
    QCOMPARE(w.windowTitle(), QStringLiteral("修改登录密码"));
    w.edtOldPassWord->setText(oldText);
    w.edtNewPassWord->setText(newText);
    w.edtCheckPassWord->setText(checkText);
    w.btnOKClick();
    QCOMPARE(stored("R7"), QString());
    if (message.isEmpty()) {
      QCOMPARE(dialogs.count(), 0);
      QCOMPARE(w.result(), int(QDialog::Accepted));
      QVERIFY(TqyPassword::verify("n1", stored("T7")));
      return;
    }
    QCOMPARE(dialogs.texts(), QStringList{message});
    QCOMPARE(dialogs.last().caption, QStringLiteral("提示"));
    // On refusal the stored hash stays, the new and check boxes are cleared, the old text is kept
    // and focus returns to it.
    QCOMPARE(stored("T7"), before);
    QVERIFY(w.edtNewPassWord->text().isEmpty());
    QVERIFY(w.edtCheckPassWord->text().isEmpty());
    QCOMPARE(w.edtOldPassWord->text(), oldText);
    QCOMPARE(w.focusWidget(), w.edtOldPassWord);
    QVERIFY(w.result() != QDialog::Accepted);
  }

  void accessCode_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("opens");
    QTest::newRow("shipped code") << "plumbo" << "plumbo" << true;
    QTest::newRow("wrong code") << "plumbo" << "Plumbo" << false;
    QTest::newRow("empty setting opens nothing") << "" << "" << false;
  }
  void accessCode() {
    QFETCH(QString, setting);
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    // Checks the shipped setting before the row overrides it.
    QCOMPARE(frmDM->ini().text("Cipher/AccessCode"), QStringLiteral("plumbo")); // shipped value
    frmDM->ini().setText("Cipher/AccessCode", setting);
    TqyScriptedDialogs dialogs;
    int revealed = 0, messagesAtReveal = -1;
    // The callback counts reveals and records how many messages had been shown at that moment.
    TfrmAccessCheck w([&] {
      ++revealed;
      messagesAtReveal = dialogs.count();
    });
    QCOMPARE(w.windowTitle(), QStringLiteral("权限检验"));
    w.edtAccessCode->setText(typed);
    w.btnOKClick();
    QCOMPARE(revealed, opens ? 1 : 0);
    // Exactly one message is shown either way, under the warning caption.
    QCOMPARE(dialogs.count(), 1);
    QCOMPARE(dialogs.last().caption, QStringLiteral("警告"));
    if (opens) {
      // The settings are revealed before the message appears.
      QCOMPARE(messagesAtReveal, 0); // the entries show before the message
      QCOMPARE(dialogs.lastText(), QStringLiteral("程序设置已经开启！"));
      QCOMPARE(w.result(), int(QDialog::Accepted));
    } else {
      QCOMPARE(dialogs.lastText(), QStringLiteral("授权无效！"));
      // A refused code clears the box and leaves the dialog unaccepted.
      QVERIFY(w.edtAccessCode->text().isEmpty());
      QVERIFY(w.result() != QDialog::Accepted);
    }
  }
};

QTEST_MAIN(TestPassword)
#include "tst_password.moc"
