#pragma once
// A report: a template, the user functions it may call and the named data
// sets it reads; `prepare` lays it out into pages.
//
//   TqyReport r;
//   r.addFunction("function FloatToCnMoney(AFloat: Double): string", "岚川函数", "人民币大写金额转换函数");
//   r.setUserFunctionHandler(handler);
//   r.setDataSets(&TqyDataSetRegistry::global(), window);
//   if (!r.loadFromData(bytes, &error) || !r.prepare(&error)) qyError(error);
//   else show r.document();
//
// Bands print in this order: report title and page header on the first page
// (the title above the header), column header, for each master row its group
// headers, the row and its detail rows (each detail with its header and
// footer), group footers, column footer, summary; the page footer sits at the
// bottom of every page. A band that does not fit starts a new page, which
// repeats the page header, column header, open group headers and the detail
// header in use.

#include "TqyReportDocument.h"
#include "TqyReportTemplate.h"
#include "qyReportFunctions.h"

#include <QDateTime>
#include <functional>
#include <memory>

class QIODevice;
class QObject;
class TqyDataSetRegistry;

class TqyReport {
public:
  // Answers a call of a registered user function; false with *error to stop.
  using UserFunctionHandler =
      std::function<bool(const QString &name, const QVariantList &args, QVariant *result, QString *error)>;

  TqyReport();
  ~TqyReport();
  TqyReport(const TqyReport &) = delete;
  TqyReport &operator=(const TqyReport &) = delete;

  // --- template ------------------------------------------------------------
  bool loadFromStream(QIODevice *dev, QString *error);
  bool loadFromData(const QByteArray &data, QString *error);
  bool loadFromFile(const QString &path, QString *error);
  void setTemplate(const TqyReportTemplate &t) { m_template = t; }
  const TqyReportTemplate &reportTemplate() const { return m_template; }

  // --- user functions ------------------------------------------------------
  void addFunction(const QString &declaration, const QString &category, const QString &description);
  QList<TqyReportFunction> functions() const { return m_functions; }
  void setUserFunctionHandler(UserFunctionHandler h) { m_handler = std::move(h); }
  // Registers the four functions of Chinese capitals with their own handler.
  void addCnFunctions();

  // --- data ----------------------------------------------------------------
  // The data sets the template reads: those `owner`'s window sees in `registry`.
  void setDataSets(const TqyDataSetRegistry *registry, const QObject *owner = nullptr);
  // Fixes "now" (Date, Time, Now); the clock when not set.
  void setNow(const QDateTime &now) { m_now = now; }
  // The values of the template's parameters (its dialog page), by name; a
  // parameter not set here has its default.
  void setParameter(const QString &name, const QVariant &value) { m_parameters.insert(name.toLower(), value); }
  QVariant parameter(const QString &name) const;
  // Folder against which relative picture paths are read.
  void setBaseDir(const QString &dir) { m_baseDir = dir; }

  // --- output --------------------------------------------------------------
  bool prepare(QString *error);
  const TqyReportDocument &document() const { return *m_doc; }
  std::shared_ptr<TqyReportDocument> documentPtr() const { return m_doc; }

private:
  friend class TqyReportEngine;
  TqyReportTemplate m_template;
  QList<TqyReportFunction> m_functions;
  UserFunctionHandler m_handler;
  const TqyDataSetRegistry *m_registry = nullptr;
  const QObject *m_owner = nullptr;
  QDateTime m_now;
  QString m_baseDir;
  QVariantMap m_parameters; // by lower-case name
  std::shared_ptr<TqyReportDocument> m_doc;
};
