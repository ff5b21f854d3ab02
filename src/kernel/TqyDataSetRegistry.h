#pragma once
// The named data sets that report templates read. Every open window publishes
// its data sets under the names its templates use ("报价列表", "报价项目" …);
// "企业资料" and "操作员资料" of the data module are always there.
//
//   TqyDataSetRegistry::global().publish(this, cdsTQuo);          // its name()
//   TqyDataSetRegistry::global().publishDetail(this, cdsTQuos, "QuosACode",
//       TqyDataSetRegistry::sqlLoader("select * from TQuos where QuosACode=? order by QuosShowID"));
//
// A window's entries go when the window or the data set is destroyed.
// Looking a name up for a window finds, in this order: that window's own data
// sets, then the two data sets of the data module, then the other windows'
// (the most recently published first). Names are compared without case.
//
// A detail data set holds the lines of the master's current row only. So
// that a report can print every master row with its own lines (without
// moving the window's current row), a detail may carry a loader that reads
// the lines of any key value.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class TqyDataSet;

class TqyDataSetRegistry : public QObject {
  Q_OBJECT
public:
  // Fills `into` (a fresh data set) with the lines whose link field equals
  // `key`; false with *error on failure.
  using DetailLoader = std::function<bool(const QVariant &key, TqyDataSet *into, QString *error)>;

  struct Entry {
    QString name;
    QPointer<QObject> owner;
    QPointer<TqyDataSet> dataSet;
    QString keyField;    // detail: the field that links to the master
    DetailLoader loader; // detail: reads the lines of any key
    quint64 serial = 0;  // order of publishing
    bool owned = false;  // published for a window (goes with it)
  };

  explicit TqyDataSetRegistry(QObject *parent = nullptr);
  ~TqyDataSetRegistry() override;

  // The registry of the running program.
  static TqyDataSetRegistry &global();

  // Publishes `ds` for the window `owner` under `name` (the data set's own
  // name when empty). Publishing the same data set again replaces its entry.
  void publish(QObject *owner, TqyDataSet *ds, const QString &name = {});
  void publishDetail(QObject *owner, TqyDataSet *ds, const QString &keyField, DetailLoader loader,
                     const QString &name = {});
  void unpublish(QObject *owner);
  void unpublishDataSet(TqyDataSet *ds);

  // When set (the default for global()), "企业资料" and "操作员资料" of the
  // data module are part of every look-up.
  void setIncludeDataModule(bool on) { m_includeDM = on; }

  // The entry a template of `owner`'s window sees under `name`, or nullptr.
  Entry find(const QString &name, const QObject *owner = nullptr) const;
  bool contains(const QString &name, const QObject *owner = nullptr) const;
  // Every visible name, in look-up order, each once.
  QStringList names(const QObject *owner = nullptr) const;

  // A loader that runs `sql` (one `?` bound to the key) on the shared connection.
  static DetailLoader sqlLoader(const QString &sql);

Q_SIGNALS:
  void changed();

private:
  void add(Entry e);
  void forget(QObject *o);
  QList<Entry> ordered(const QObject *owner) const;
  QList<Entry> m_entries;
  QSet<QObject *> m_watched;
  quint64 m_serial = 0;
  bool m_includeDM = false;
};
