/*
 * Binds a QLabel to a blob column of the data set's current row. The label redraws itself when the
 * data set scrolls, opens, closes or changes state, and when that particular column changes. A
 * click opens a file dialog and loadFile stores the chosen file; the context menu entry stores a
 * null value. The stored bytes are the file's own, or a JPEG copy when the picture is larger than
 * MaxSide.
 */
#include "TqyPictureField.h"

#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "qyPictureBox.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QResizeEvent>

TqyPictureField::TqyPictureField(TqyDataSet *ds, const QString &field, std::function<bool()> editable, QWidget *parent)
    : QLabel(parent), m_ds(ds), m_field(field), m_editable(std::move(editable)) {
  setObjectName(field);
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::StyledPanel);
  setMinimumSize(120, 150);
  setWordWrap(true);
  qyWatchPicture(
      this, TqyPictureOpen::Click, QStringLiteral("清除图片"),
      [this] {
        const QString path = TqyDialogs::instance().getOpenFileName(QStringLiteral("选择图片"), QString(),
                                                                    QStringLiteral("图片(*.bmp *.png *.jpg *.jpeg)"));
        if (!path.isEmpty())
          loadFile(path);
      },
      [this] { clearPicture(); }, [this] { return m_editable && m_editable() && m_ds->recNo() >= 0; });
  connect(ds, &TqyDataSet::afterScroll, this, &TqyPictureField::showRow);
  connect(ds, &TqyDataSet::afterOpen, this, &TqyPictureField::showRow);
  connect(ds, &TqyDataSet::afterClose, this, &TqyPictureField::showRow);
  connect(ds, &TqyDataSet::stateChanged, this, &TqyPictureField::showRow);
  connect(ds, &TqyDataSet::fieldChanged, this, [this](int col) {
    // Field names are compared without case, so a change to any other column does not redraw the
    // picture.
    if (m_ds->fieldName(col).compare(m_field, Qt::CaseInsensitive) == 0)
      showRow();
  });
  showRow();
}

bool TqyPictureField::loadFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    qyError(QStringLiteral("无法读取图片文件：%1").arg(path));
    return false;
  }
  QByteArray bytes = f.readAll();
  QImage img = QImage::fromData(bytes);
  if (img.isNull()) {
    qyError(QStringLiteral("不是有效的图片文件：%1").arg(path));
    return false;
  }
  // For example, a 4000x3000 photo becomes 1200x900 and is re-encoded as JPEG at quality 90. A
  // picture of at most 1200 pixels per side is stored with its original bytes unchanged.
  if (std::max(img.width(), img.height()) > MaxSide) {
    img = img.scaled(MaxSide, MaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QBuffer buf(&bytes);
    // The original bytes are dropped first so that the buffer ends up holding only the JPEG data.
    bytes.clear();
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 90);
  }
  m_ds->setValue(m_field, bytes);
  showRow();
  return true;
}

void TqyPictureField::clearPicture() {
  m_ds->setValue(m_field, QVariant());
  showRow();
}

void TqyPictureField::showRow() {
  // With no open data set or no current row, the bytes stay empty and the placeholder text is
  // shown.
  const QByteArray bytes = m_ds->isActive() && m_ds->recNo() >= 0 ? m_ds->value(m_field).toByteArray() : QByteArray();
  m_picture = QPixmap();
  if (bytes.isEmpty() || !m_picture.loadFromData(bytes))
    m_picture = QPixmap();
  fit();
}

void TqyPictureField::fit() {
  if (m_picture.isNull()) {
    setPixmap(QPixmap());
    setText(QStringLiteral("没有图片\n编辑时单击载入\n右键菜单清除"));
  } else {
    setText(QString());
    // The 4 pixel margin keeps the scaled picture clear of the frame.
    setPixmap(m_picture.scaled(contentsRect().size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
}

void TqyPictureField::resizeEvent(QResizeEvent *e) {
  QLabel::resizeEvent(e);
  // Only a picture is refitted on resize, because the placeholder text does not depend on the
  // size.
  if (!m_picture.isNull())
    fit();
}
