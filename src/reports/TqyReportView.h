#pragma once
// Shows the pages of a prepared report, one at a time, on a grey desk with
// the page's shadow; zoom by factor, to the page width or the whole page.

#include <QScrollArea>
#include <memory>

class TqyReportDocument;
class TqyReportPageWidget;

class TqyReportView : public QScrollArea {
  Q_OBJECT
public:
  enum ZoomMode { Factor, PageWidth, WholePage };

  explicit TqyReportView(QWidget *parent = nullptr);
  ~TqyReportView() override;

  void setDocument(std::shared_ptr<const TqyReportDocument> doc);
  std::shared_ptr<const TqyReportDocument> document() const { return m_doc; }

  int pageCount() const;
  int currentPage() const { return m_page; } // 0-based
  void setPage(int page);
  void firstPage() { setPage(0); }
  void priorPage() { setPage(m_page - 1); }
  void nextPage() { setPage(m_page + 1); }
  void lastPage() { setPage(pageCount() - 1); }

  void setZoom(double factor); // 1.0 = 100 %
  void setZoomMode(ZoomMode m);
  ZoomMode zoomMode() const { return m_mode; }
  double zoom() const { return m_zoom; } // the factor in use

Q_SIGNALS:
  void pageChanged(int page);

protected:
  void resizeEvent(QResizeEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;

private:
  void updatePage();
  double effectiveZoom() const;
  std::shared_ptr<const TqyReportDocument> m_doc;
  TqyReportPageWidget *m_pageWidget;
  int m_page = 0;
  double m_zoom = 1.0;
  ZoomMode m_mode = PageWidth;
};
