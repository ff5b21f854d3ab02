/*
 * Makes the tool buttons, icons, tips line and tool strip of the kernel's small windows, and
 * settles Alt+letter clashes between buttons. When Qt sends an ambiguous shortcut event to a
 * button, an event filter clicks the first visible, enabled button with the same mnemonic under a
 * chosen root. qyFirstMnemonicWins installs a FirstMnemonic on each button, and its object name
 * marks the root. FirstMnemonicEverywhere sits on the application, uses that mark to pick the same
 * root, and otherwise falls back to the button's window.
 */
#include "qyToolButtons.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPointer>
#include <QShortcutEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

namespace {
// Takes an ambiguous Alt+letter on one of `root`'s buttons to the first
// button of `root` with that letter that is visible and enabled.
class FirstMnemonic : public QObject {
public:
  explicit FirstMnemonic(QWidget *root) : QObject(root), m_root(root) { setObjectName(QStringLiteral("qyFirstMnemonic")); }
  bool eventFilter(QObject *o, QEvent *e) override {
    // Only ambiguous shortcuts are handled, the ones Qt would otherwise answer by moving the focus
    // between the buttons that share the letter.
    if (e->type() != QEvent::Shortcut || !static_cast<QShortcutEvent *>(e)->isAmbiguous() || !m_root)
      return false;
    const QKeySequence key = QKeySequence::mnemonic(static_cast<QAbstractButton *>(o)->text());
    if (key.isEmpty())
      return false;
    // Buttons are tried in findChildren order; the first one that can be clicked gets an animated
    // click, and the event is consumed.
    for (QAbstractButton *b : m_root->findChildren<QAbstractButton *>())
      if (b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == key) {
        b->animateClick();
        return true;
      }
    return false;
  }

private:
  // QPointer turns null if the root is destroyed, and the filter then lets every event through.
  QPointer<QWidget> m_root;
};

// The same for every window: an ambiguous Alt+letter on a button goes to
// the first button of that letter under the nearest window or panel that
// keeps its own order (qyFirstMnemonicWins), else under the button's
// window.
class FirstMnemonicEverywhere : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() != QEvent::Shortcut || !static_cast<QShortcutEvent *>(e)->isAmbiguous())
      return false;
    auto *button = qobject_cast<QAbstractButton *>(o);
    if (!button)
      return false;
    QWidget *root = button->window();
    // The nearest ancestor with a qyFirstMnemonic child becomes the root. A window set up by
    // qyFirstMnemonicWins therefore gets the same answer from this application-wide filter, which
    // sees the event before the button's own filter does.
    for (QWidget *w = button->parentWidget(); w; w = w->parentWidget())
      if (w->findChild<QObject *>(QStringLiteral("qyFirstMnemonic"), Qt::FindDirectChildrenOnly)) {
        root = w;
        break;
      }
    const QKeySequence key = QKeySequence::mnemonic(button->text());
    // A caption without an & has no mnemonic, so the event goes on unhandled.
    if (key.isEmpty() || !root)
      return false;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
      if (b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == key) {
        b->animateClick();
        return true;
      }
    return false;
  }
};
} // namespace

void qyFirstMnemonicWinsEverywhere() {
  // The QPointer turns null when the filter is deleted with the application, so a later
  // application gets a new filter; calls made while one is installed do nothing.
  static QPointer<QObject> installed;
  if (!installed && qApp) {
    installed = new FirstMnemonicEverywhere(qApp);
    qApp->installEventFilter(installed);
  }
}

void qyFirstMnemonicWins(QWidget *root) {
  QObject *f = root->findChild<QObject *>(QStringLiteral("qyFirstMnemonic"), Qt::FindDirectChildrenOnly);
  // The filter is found again by its name, so repeated calls share one filter per root.
  if (!f)
    f = new FirstMnemonic(root);
  for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
    if (!QKeySequence::mnemonic(b->text()).isEmpty()) {
      // Removing the filter before installing it keeps a button from holding it twice when this is
      // called again.
      b->removeEventFilter(f); // once per button
      b->installEventFilter(f);
    }
}

QToolButton *qyToolButton(QBoxLayout *bar, const QString &caption, QStyle::StandardPixmap picture) {
  // Made without a parent; adding it to the layout gives it the layout's widget as parent.
  auto *b = new QToolButton;
  b->setText(caption);
  const QSize size(24, 24);
  b->setIcon(qyStripIcon(picture, size));
  b->setIconSize(size);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  b->setMinimumWidth(64);
  bar->addWidget(b);
  return b;
}

QIcon qyStripIcon(QStyle::StandardPixmap picture, const QSize &size) {
  const QIcon icon = QApplication::style()->standardIcon(picture);
  // Scaled to fit and centred on a transparent square of the strip's size.
  QPixmap pm = icon.pixmap(size);
  // With the ratio set to 1, the pixmap's size is in device pixels and can be compared directly
  // with `size`.
  pm.setDevicePixelRatio(1.0);
  if (pm.size() != size)
    pm = pm.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPixmap square(size);
  square.fill(Qt::transparent);
  QPainter p(&square);
  p.drawPixmap((size.width() - pm.width()) / 2, (size.height() - pm.height()) / 2, pm);
  p.end();
  return QIcon(square);
}

QToolButton *qyBarButton(QToolBar *bar, const QString &caption, QStyle::StandardPixmap picture, const QString &tip) {
  auto *b = new QToolButton(bar);
  b->setText(caption);
  b->setToolTip(tip);
  // Unlike qyToolButton, the picture keeps the style's own size.
  b->setIcon(bar->style()->standardIcon(picture));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setAutoRaise(true);
  bar->addWidget(b);
  return b;
}

QLabel *qyTipsLabel(QWidget *parent) {
  auto *l = new QLabel(parent);
  l->setStyleSheet(QStringLiteral("QLabel { color: #1F4E79; padding: 3px 6px; background: #EEF4FB; "
                                  "border-top: 1px solid #C9D7E8; }"));
  l->setMinimumHeight(24);
  return l;
}

QVBoxLayout *qyToolWindow(QWidget *window, QHBoxLayout **bar) {
  auto *main = new QVBoxLayout(window);
  main->setContentsMargins(0, 0, 0, 0);
  // With no margins or spacing, the strip reaches the window's edges and the content below meets
  // it directly.
  main->setSpacing(0);
  auto *host = new QWidget(window);
  host->setObjectName(QStringLiteral("pnlTools"));
  // The object-name selector puts the border on the strip alone, not on the buttons inside it.
  host->setStyleSheet(QStringLiteral("#pnlTools { border-bottom: 1px solid #C9D7E8; }"));
  *bar = new QHBoxLayout(host);
  (*bar)->setContentsMargins(6, 4, 6, 4);
  main->addWidget(host);
  return main;
}

TqyEditButtons qyEditButtons(QHBoxLayout *bar) {
  TqyEditButtons b;
  b.btnNew = qyToolButton(bar, QStringLiteral("新建 &N"), QStyle::SP_FileIcon);
  b.btnEdit = qyToolButton(bar, QStringLiteral("编辑 &E"), QStyle::SP_FileDialogDetailedView);
  b.btnDelete = qyToolButton(bar, QStringLiteral("删除 &D"), QStyle::SP_TrashIcon);
  b.btnSave = qyToolButton(bar, QStringLiteral("保存 &S"), QStyle::SP_DialogSaveButton);
  b.btnHelp = qyToolButton(bar, QStringLiteral("帮助 &H"), QStyle::SP_DialogHelpButton);
  b.btnClose = qyToolButton(bar, QStringLiteral("关闭 &C"), QStyle::SP_DialogCloseButton);
  // The stretch keeps the buttons packed at the left of the strip.
  bar->addStretch();
  return b;
}

void TqyEditButtons::setEditState(bool editing) const {
  // Help and close are never changed here.
  btnNew->setEnabled(!editing);
  btnEdit->setEnabled(!editing);
  btnDelete->setEnabled(editing);
  btnSave->setEnabled(editing);
}
