#pragma once
// The print menu of a print button. Each window that prints keeps one per
// print button, with the button's print menu number:
//
//   mpPrint = new TMPonChick(this, 5);   // this window's data sets come first
//   mpPrint->qyPMCreate(btnPrint->menu(), this);   // once, on creation
//
// Choosing an item loads its template from DicPrints, checks the secret
// flag, fills the report from the named data sets and shows the preview.

#include <QObject>
#include <QPointer>
#include <QVariant>

class QAction;
class QMenu;
class TfrmPreview;
class TqyReport;

class TMPonChick : public QObject {
  Q_OBJECT
public:
  // `window` is the window whose data sets a template reads before any
  // other window's; it also owns this object.
  explicit TMPonChick(QObject *window, int pmIndex = -1);

  int PMIndex = -1; // the print menu number

  // Fills `pm` with the items of the print menu, in mniID order.
  void qyPMCreate(QMenu *pm, QObject *sender);
  // Runs a menu item (its object name is "mni" + mniID).
  void mniPrintClick(QAction *item);
  // Answers the four functions of Chinese capitals for the report.
  QVariant AfrxReporUserFunction(const QString &MethodName, const QVariantList &Params);

  // The preview opened by the last successful print (tests look at it).
  TfrmPreview *lastPreview() const;

  // --- shared with the template manager --------------------------------------
  struct Item {
    int printID = 0, mniID = 0;
    QString caption, hotkey, fileName;
    QByteArray file;
    bool secret = false;
  };
  // Reads one item ("select * from DicPrints where PrintID=… and MniID=…").
  static bool readItem(int printID, int mniID, Item *item, QString *error);
  // True (after the message) when the item is secret and the operator lacks
  // S01M06A03.
  static bool secretRefused(const Item &item);
  // Builds a menu of a print menu's items exactly as a print button's;
  // each action's object name is "mni" + mniID. False on a database error.
  static bool fillMenu(QMenu *pm, int printID, QString *error);
  // Registers the four functions with `fn` answering them.
  void registerFunctions(TqyReport &r);
  // Loads, prepares and previews an item for `window`'s data sets; an error
  // is shown and nothing else happens.
  static TfrmPreview *previewItem(const Item &item, QObject *window, TMPonChick *functions);

  static QString secretMessage() { return QStringLiteral("此报表为加密报表，您暂时没有查看加密报表的权限！"); }

private:
  QPointer<QObject> m_window;
  QPointer<TfrmPreview> m_lastPreview;
};
