#pragma once
// A picture kept in a blob column of a data set's current row (a staff
// photo, a goods picture): the box shows it scaled to fit, a click loads a
// picture file while `editable` answers true, and its context menu clears it.
// Pictures larger than the limit are scaled down and stored as JPEG, so that
// a photo straight from a camera does not swell the database.

#include <QLabel>
#include <QPixmap>

#include <functional>

class TqyDataSet;

class TqyPictureField : public QLabel {
public:
  static constexpr int MaxSide = 1200; // pixels of the longer side kept

  TqyPictureField(TqyDataSet *ds, const QString &field, std::function<bool()> editable, QWidget *parent = nullptr);
  // Stores the picture of `path` in the field; false with the message shown
  // when the file is no picture or cannot be read.
  bool loadFile(const QString &path);
  void clearPicture();
  // Shows the field of the current row.
  void showRow();

  bool hasPicture() const { return !m_picture.isNull(); }

protected:
  void resizeEvent(QResizeEvent *e) override;

private:
  void fit();
  TqyDataSet *m_ds;
  QPixmap m_picture;
  QString m_field;
  std::function<bool()> m_editable;
};
