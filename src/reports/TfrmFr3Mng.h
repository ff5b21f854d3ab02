#pragma once
// "报表配置": the print menus (left, grid 2) and the items of the selected
// menu (right, grid 3): caption, accelerator, template file, remark and the
// secret flag; new, edit, save, delete, order, design and test.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class TMPonChick;
class TqyBinder;
class TqyDBGrid;
class TqyDataSet;

class TfrmFr3Mng : public QWidget {
  Q_OBJECT
public:
  explicit TfrmFr3Mng(QWidget *parent = nullptr);
  ~TfrmFr3Mng() override;

  // Handlers (public so that tests drive the window as a user would).
  void FormShow();
  void cdsPrintAfterScroll(); // reloads the items of the selected menu
  void btnNewClick();
  void btnEditClick();
  void btnSaveClick();
  void btnDeleteClick();
  void btnFileClick();
  void btnDesignClick();
  void btnUpClick();
  void btnDownClick();
  void btnReloadClick();
  void btnCloseClick();
  void mniTestClick(QAction *item);

  bool isEditing() const { return m_editing; }
  TqyDataSet *cdsPrint() const { return m_print; }
  TqyDataSet *cdsPrints() const { return m_prints; }
  QMenu *testMenu() const { return pmTest; }
  QToolButton *button(const QString &caption) const;
  QList<QWidget *> fields() const;
  TMPonChick *functions() const { return m_functions; }

Q_SIGNALS:
  void closeRequested();

protected:
  void showEvent(QShowEvent *e) override;

private:
  void build();
  void SetDefault();
  void SetEdit();
  bool storeItems(); // posts and writes the items; shows the error
  bool reloadItems(int selectMniID);
  void moveItem(int delta);

  TqyDataSet *m_print, *m_prints;
  TqyBinder *m_binder;
  TMPonChick *m_functions;
  TqyDBGrid *grdPrint, *grdPrints;
  QToolButton *btnDesign, *btnNew, *btnEdit, *btnDelete, *btnSave, *btnUp, *btnDown, *btnReload, *btnTest, *btnClose;
  QMenu *pmTest;
  QLineEdit *edtCaption, *edtFile;
  QComboBox *cbbHotkey;
  QToolButton *btnFile;
  QCheckBox *chkSecret;
  QPlainTextEdit *memMemo;
  bool m_editing = false;
  bool m_shown = false;
};
