#pragma once
// The goods editor "编辑商品": views, adds, edits, copies and deletes the
// goods of the list's page, with the type tree, the goods code generator
// ("自动"), the two pictures (kept in the database or named by path, per the
// settings G01QP002 and G01QP003) and the attachment boxes.

#include "TqyMasterEditor.h"

#include <QUrl>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

class TfrmGoodsEdit : public TqyMasterEditor {
  Q_OBJECT
public:
  // Edits the current row of `list` (the goods list's data set).
  TfrmGoodsEdit(TqyDataSet *list, int editMode, QWidget *parent = nullptr);

  QCheckBox *chkAuto;
  QTabWidget *pgcGoods;
  QLineEdit *edtCode, *edtName, *edtType;
  QLabel *lblPanel[2];     // the captions above the pictures
  QLabel *imgGoods[2];     // the pictures
  QLineEdit *edtImagePath[2];
  QToolButton *btnChoosePath[2], *btnClearPath[2];

  bool databasePictures() const { return m_dbPictures; }
  // The picture bytes held for the row (database mode).
  QByteArray pictureBytes(int n) const { return m_pictures[n]; }
  // The file a stored path names (relative to the program's folder unless
  // absolute paths are in force or the path is absolute).
  QString resolvePath(const QString &stored) const;
  // What is stored for a chosen file.
  QString storedPath(const QString &file) const;

  static QStringList insertColumns(); // GoodsCode ... GRichView, in table order

  // 附件: the four boxes and the buttons that act on the chosen one (the
  // box last entered, the first at the start): "打开" puts a chosen file's
  // path into it and "删除" empties it while editing; "查看附件 &V" opens
  // the named file with the desktop.
  QLineEdit *edtAttachment[4] = {};
  QPushButton *btnAttachOpen = nullptr, *btnAttachDelete = nullptr, *btnAttachView = nullptr;
  int currentAttachment() const { return m_attachment; }
  void selectAttachment(int n);
  void btnAttachOpenClick();
  void btnAttachDeleteClick();
  bool btnAttachViewClick();
  std::function<bool(const QUrl &)> openUrl; // the desktop; tests record it

public Q_SLOTS:
  void btnCopyClick();
  void btnDeleteClick();
  bool btnSaveClick();
  void chkAutoClick();
  // Pictures.
  void RefreshPictures();
  void imgPictureClick(int n);     // database mode: load a file into picture n
  void mniClearPictureClick(int n); // database mode: clear picture n
  void btnChoosePathClick(int n);
  void btnClearPathClick(int n);

protected:
  bool eventFilter(QObject *o, QEvent *e) override;
  void typeChosen(const QString &code, const QString &name) override;
  void stateSet() override;
  void loadSettings() override;
  void shown() override { loadPictures(); }
  void newRowStarted(const QVariantMap &before) override;
  void rowRestored() override { loadPictures(); }

private:
  void loadPictures();
  void updateAttachmentButtons();
  int m_attachment = 0;
  QString newCode(const QString &typeCode);
  bool readPicture(const QString &path, QByteArray *bytes);
  bool m_dbPictures = true, m_absolutePaths = false;
  QVariantMap m_copy; // the fields "复制" carries into the new row
  QByteArray m_pictures[2];
};
