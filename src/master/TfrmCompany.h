#pragma once
// "企业资料": the own company's record (DicComp), its texts and four pictures
// (logos and seals) that report templates print.

#include <QDialog>
#include <QHash>

class QLabel;
class QLineEdit;
class QTabWidget;

class TfrmCompany : public QDialog {
  Q_OBJECT
public:
  explicit TfrmCompany(QWidget *parent = nullptr);
  void FormShow();
  // Stores the text fields and closes; false (window stays) on a database error.
  bool btnOKClick();
  // Loads a picture file into a picture column and stores it at once.
  // An empty path means the file choice was cancelled: nothing changes.
  bool LoadPicture(const QString &column, const QString &path);
  // Deletes a picture after the question; true when deleted.
  bool DeletePicture(const QString &column);

  QLineEdit *field(const QString &column) const { return m_fields.value(column); }
  QLabel *picture(const QString &column) const { return m_pictures.value(column); }
  static QStringList textColumns();

private:
  void showPictures();
  // Writes the texts of the window, and a picture when given, to the row.
  bool storeRow(const QString &pictureColumn = QString(), const QByteArray &picture = QByteArray());
  QHash<QString, QLineEdit *> m_fields;
  QHash<QString, QLabel *> m_pictures;
  QTabWidget *m_tabs;
};
