// Alt+letter in any window where the written captions share a letter: the
// first button of that letter that can be clicked takes it (left to Qt, the
// key only moves the focus between the buttons).
#include "qyToolButtons.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TestMnemonics : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void sharedLetterClicksTheFirstThatCanBeClicked() {
    qyFirstMnemonicWinsEverywhere();
    QWidget w;
    auto *h = new QHBoxLayout(&w);
    auto *copy = new QPushButton(QStringLiteral("复制 &C"));
    auto *cancel = new QPushButton(QStringLiteral("取消 &C"));
    auto *print = new QPushButton(QStringLiteral("打印 &P"));
    auto *prior = new QPushButton(QStringLiteral("前项 &P"));
    for (QPushButton *b : {copy, cancel, print, prior})
      h->addWidget(b);
    copy->setEnabled(false); // an editor's 复制 while a new record is typed
    QSignalSpy copied(copy, &QPushButton::clicked), cancelled(cancel, &QPushButton::clicked),
        printed(print, &QPushButton::clicked), moved(prior, &QPushButton::clicked);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_C, Qt::AltModifier);
    QTRY_COMPARE(cancelled.count(), 1);
    QTest::keyClick(&w, Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(printed.count(), 1);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(copied.count(), 0);
    print->hide(); // a button that is not shown gives way to the next
    QTest::keyClick(&w, Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(moved.count(), 1);
  }
};

QTEST_MAIN(TestMnemonics)
#include "tst_mnemonics.moc"
