#pragma once
// "报表设计器": a modal window with two tabs. "报表设计" edits a template:
// bands, objects placed, moved and resized with the mouse, their
// properties, the data sets with their fields and the functions; "报表预览"
// prepares the template with the data sets of the open windows and shows it.
// Templates are opened from and saved to files.

#include "TqyDesignOptions.h"
#include "TqyReportTemplate.h"

#include <QDialog>
#include <QHash>

class QAction;
class QActionGroup;
class QComboBox;
class QGraphicsView;
class QLabel;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TMPonChick;
class TfrmPreview;
class TqyDesignProperties;
class TqyDesignScene;

class TfrmRPDesigner : public QDialog {
  Q_OBJECT
public:
  explicit TfrmRPDesigner(QWidget *parent = nullptr);
  ~TfrmRPDesigner() override;

  // --- file commands (menu "文件") -------------------------------------------
  void mniNewClick();
  bool mniOpenClick();
  bool mniSaveClick();
  bool mniSaveAsClick();
  void mniExitClick();
  bool openFile(const QString &path);
  bool openData(const QByteArray &data, const QString &name); // a template kept in the database
  bool saveFile(const QString &path);

  // --- editing ------------------------------------------------------------------
  void addBand(TqyBandType t);
  void undo();
  void redo();
  void copySelection();
  void cutSelection();
  void paste();
  void deleteSelection();
  void bringToFront();
  void sendToBack();
  void setZoom(double factor);

  // --- styles and options --------------------------------------------------------
  void mniStylesClick();  // "样式…"
  void mniOptionsClick(); // "选项…"
  void mniDialogClick();  // "对话框…": the values asked before printing
  void applyParameters(const QList<TqyReportParameter> &params);
  // Takes the styles of the "样式" dialog: renamed styles keep their objects,
  // objects of a removed style keep the look it gave them.
  void applyStyles(const QList<TqyReportStyle> &styles, const QHash<QString, QString> &renamed);
  // Applies the options at once and keeps them in the local settings.
  void applyOptions(const TqyDesignOptions &o);

  // --- preview tab -------------------------------------------------------------
  // Prepares the template being designed and shows it on "报表预览"; false
  // (with the engine's message shown) when it cannot be prepared.
  bool preparePreview();

  TqyReportTemplate currentTemplate() const;
  void setTemplate(const TqyReportTemplate &t);
  TqyDesignScene *scene() const { return m_scene; }
  TqyDesignProperties *properties() const { return m_props; }
  QGraphicsView *view() const { return m_view; }
  QTabWidget *tabs() const { return m_tabs; }
  TfrmPreview *preview() const { return m_preview; }
  QTreeWidget *dataTree() const { return m_tree; }
  QString fileName() const { return m_file; }
  bool isModified() const { return m_modified; }
  TMPonChick *functions() const { return m_functions; }

  // The largest zoom step at which the whole page width shows in the view.
  void zoomToPageWidth();

protected:
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  void reject() override;
  bool eventFilter(QObject *o, QEvent *e) override;

private:
  void build();
  void buildMenus();
  void fillDataTree();
  void treeDoubleClicked(QTreeWidgetItem *item);
  void snapshot();
  void restore(const QByteArray &xml);
  void updateTitle();
  void updateActions();
  bool confirmDiscard();
  void nudge(double dx, double dy);

  TqyDesignScene *m_scene;
  QGraphicsView *m_view;
  TqyDesignProperties *m_props;
  QTabWidget *m_tabs;
  TfrmPreview *m_preview;
  QLabel *m_previewError;
  QTreeWidget *m_tree;
  QComboBox *m_zoom;
  bool m_fitted = false; // zoomed to the page width at the first show
  QActionGroup *m_tools;
  QAction *actUndo, *actRedo, *actDelete, *actCopy, *actCut, *actPaste, *actFront, *actBack;
  TMPonChick *m_functions;
  QList<QByteArray> m_undo, m_redo;
  QString m_file;
  bool m_modified = false;
  bool m_restoring = false;
  bool m_closing = false;
};
