#pragma once
// The picture boxes of the master-data windows (company logos and stamps,
// goods pictures): a mouse action on the box loads a picture, its context
// menu offers one entry that removes it.

#include <functional>

class QString;
class QWidget;

enum class TqyPictureOpen {
  Click,      // a left click (on release)
  DoubleClick // a double click
};

// Watches `box` (the watcher is a child of it). `open` runs on the `on`
// action; the context menu shows the single entry `clearCaption`, which
// runs `clear`. When `active` is given and answers false, the box's events
// pass on untouched.
void qyWatchPicture(QWidget *box, TqyPictureOpen on, const QString &clearCaption, std::function<void()> open,
                    std::function<void()> clear, std::function<bool()> active = {});
