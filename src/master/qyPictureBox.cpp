/*
 * Attaches mouse handling to a picture box through an event-filter object that the box owns.
 * qyWatchPicture creates a PictureWatcher as a child of the box, so the watcher is destroyed with
 * the box and needs no other owner. The watcher handles the configured open gesture and the
 * context menu, and leaves every other event to the box.
 */
#include "qyPictureBox.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

namespace {
class PictureWatcher : public QObject {
public:
  PictureWatcher(QWidget *box, TqyPictureOpen on, const QString &clearCaption, std::function<void()> open,
                 std::function<void()> clear, std::function<bool()> active)
      : QObject(box), m_on(on), m_clearCaption(clearCaption), m_open(std::move(open)), m_clear(std::move(clear)),
        m_active(std::move(active)) {
    box->installEventFilter(this);
  }

  // Only events of the box itself are handled, and only while any given active callback answers
  // true. Returning true consumes the event, so it never reaches the box.
  bool eventFilter(QObject *o, QEvent *e) override {
    if (o != parent() || (m_active && !m_active()))
      return false;
    // In Click mode only the left-button release opens; the press and the other buttons still
    // reach the box. In DoubleClick mode the single clicks pass through untouched.
    const bool opening = m_on == TqyPictureOpen::DoubleClick
                             ? e->type() == QEvent::MouseButtonDblClick
                             : e->type() == QEvent::MouseButtonRelease &&
                                   static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton;
    if (opening) {
      m_open();
      return true;
    }
    if (e->type() == QEvent::ContextMenu) {
      QMenu menu;
      // The menu lives on the stack and exec blocks until it closes, so clear runs while this
      // event is still being handled.
      menu.addAction(m_clearCaption, this, [this] { m_clear(); });
      menu.exec(static_cast<QContextMenuEvent *>(e)->globalPos());
      return true;
    }
    return false;
  }

private:
  TqyPictureOpen m_on;
  QString m_clearCaption;
  std::function<void()> m_open, m_clear;
  std::function<bool()> m_active;
};
} // namespace

void qyWatchPicture(QWidget *box, TqyPictureOpen on, const QString &clearCaption, std::function<void()> open,
                    std::function<void()> clear, std::function<bool()> active) {
  new PictureWatcher(box, on, clearCaption, std::move(open), std::move(clear), std::move(active));
}
