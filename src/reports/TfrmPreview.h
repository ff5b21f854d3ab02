#pragma once
// "报表预览": the pages of a prepared report with page and zoom controls,
// printing through the system's print dialog and export to PDF and PNG.
// The window owns the report; both go when it closes.

#include <QWidget>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QSpinBox;
class QToolButton;
class TqyReport;
class TqyReportDocument;
class TqyReportView;

class TfrmPreview : public QWidget {
  Q_OBJECT
public:
  // Shows `report` (prepared); `caption` names the window.
  explicit TfrmPreview(std::unique_ptr<TqyReport> report, const QString &caption, QWidget *parent = nullptr);
  // A preview of a document alone (the designer's preview tab).
  explicit TfrmPreview(QWidget *parent = nullptr);
  ~TfrmPreview() override;

  void setDocument(std::shared_ptr<const TqyReportDocument> doc);
  std::shared_ptr<const TqyReportDocument> document() const;
  TqyReportView *view() const { return m_view; }
  // Hides the close button (when embedded in another window).
  void setEmbedded(bool on);

  // Handlers of the tool bar.
  void btnFirstClick();
  void btnPriorClick();
  void btnNextClick();
  void btnLastClick();
  void btnPrintClick();
  bool btnExportPdfClick(); // false when cancelled or failed
  bool btnExportPngClick();

private:
  void build();
  void updateState();
  QString defaultName() const;

  std::unique_ptr<TqyReport> m_report;
  TqyReportView *m_view;
  QToolButton *btnFirst, *btnPrior, *btnNext, *btnLast, *btnPrint, *btnPdf, *btnPng, *btnClose;
  QSpinBox *spnPage;
  QLabel *lblPages;
  QComboBox *cbbZoom;
  QAction *m_closeAction = nullptr;
};
