#pragma once
// "企业资料": the own company's record (DicComp), its texts and four pictures
// (logos and seals) that report templates print.

#include <QDialog>
#include <QHash>
#include <functional>

class QLabel;
class QLineEdit;
class QTabWidget;
class TqyDataSet;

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
  // Sets values of the company row (made when there is none) and writes
  // it through the company data set in one transaction; on an error the
  // data set keeps what is stored.
  bool store(const std::function<void(TqyDataSet *)> &set);
  QHash<QString, QLineEdit *> m_fields;
  QHash<QString, QLabel *> m_pictures;
  QTabWidget *m_tabs;
};
