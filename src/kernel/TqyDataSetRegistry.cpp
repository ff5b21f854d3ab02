/*
 * Keeps the named data sets that owners publish and answers name look-ups in a fixed precedence.
 * add replaces an entry with the same data set, owner and name (compared without case), stamps it
 * with an increasing serial, and watches the destroyed signal of both the data set and the owner.
 * When either is destroyed, forget sweeps out the matching entries along with any stale ones.
 * find, contains and names all walk the list built by ordered: the caller's own entries, then the
 * data module's two data sets when enabled, then other entries newest first. changed is emitted
 * whenever an entry is added or removed.
 */
#include "TqyDataSetRegistry.h"

#include "TfrmDM.h"
#include "TqyDataSet.h"

#include <algorithm>

TqyDataSetRegistry::TqyDataSetRegistry(QObject *parent) : QObject(parent) {}

TqyDataSetRegistry::~TqyDataSetRegistry() = default;

TqyDataSetRegistry &TqyDataSetRegistry::global() {
  // The lambda runs once, on the first call, so only the program-wide registry has data module
  // look-ups turned on.
  static TqyDataSetRegistry *g = [] {
    auto *r = new TqyDataSetRegistry;
    r->setIncludeDataModule(true);
    return r;
  }();
  return *g;
}

void TqyDataSetRegistry::publish(QObject *owner, TqyDataSet *ds, const QString &name) {
  Entry e;
  e.owner = owner;
  e.dataSet = ds;
  // An empty name falls back to the data set's own name; with a null data set the name stays empty
  // and add drops the entry.
  e.name = name.isEmpty() && ds ? ds->name() : name;
  add(std::move(e));
}

void TqyDataSetRegistry::publishDetail(QObject *owner, TqyDataSet *ds, const QString &keyField, DetailLoader loader,
                                       const QString &name) {
  Entry e;
  e.owner = owner;
  e.dataSet = ds;
  e.name = name.isEmpty() && ds ? ds->name() : name;
  e.keyField = keyField;
  e.loader = std::move(loader);
  add(std::move(e));
}

void TqyDataSetRegistry::add(Entry e) {
  if (!e.dataSet || e.name.isEmpty())
    return;
  // The same owner publishing the same data set under the same name
  // replaces its entry. Another owner's entries stay: a dialog that
  // publishes its list window's rows under the list's name stacks on top,
  // and when the dialog goes, the list's own entry is still there.
  m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry &x) {
                                   return x.dataSet == e.dataSet && x.owner == e.owner &&
                                          x.name.compare(e.name, Qt::CaseInsensitive) == 0;
                                 }),
                  m_entries.end());
  // Serials count up from 1 in publishing order; ordered uses them to put the latest entry first.
  e.serial = ++m_serial;
  // Only entries given an owner are swept once that owner is gone; entries published without an
  // owner stay until their data set goes.
  e.owned = !e.owner.isNull();
  // Each object is connected once, tracked by m_watched; removing it on destruction lets a later
  // object at the same address be watched again.
  for (QObject *o : {static_cast<QObject *>(e.dataSet.data()), e.owner.data()})
    if (o && !m_watched.contains(o)) {
      m_watched.insert(o);
      connect(o, &QObject::destroyed, this, [this, o] {
        m_watched.remove(o);
        forget(o);
      });
    }
  m_entries << std::move(e);
  Q_EMIT changed();
}

void TqyDataSetRegistry::forget(QObject *o) {
  const auto before = m_entries.size();
  m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry &x) {
                                   // Besides entries of o itself, the sweep also drops any entry
                                   // whose data set or recorded owner has already disappeared.
                                   return x.dataSet.isNull() || (x.owned && x.owner.isNull()) || x.owner == o ||
                                          static_cast<QObject *>(x.dataSet.data()) == o;
                                 }),
                  m_entries.end());
  if (m_entries.size() != before)
    Q_EMIT changed();
}

void TqyDataSetRegistry::unpublish(QObject *owner) { forget(owner); }

void TqyDataSetRegistry::unpublishDataSet(TqyDataSet *ds) { forget(ds); }

QList<TqyDataSetRegistry::Entry> TqyDataSetRegistry::ordered(const QObject *owner) const {
  QList<Entry> own, others;
  for (const Entry &e : m_entries) {
    if (e.dataSet.isNull())
      continue;
    // With a null owner argument, every entry falls into others, so look-ups are ordered by serial
    // alone.
    if (owner && e.owner == owner)
      own << e;
    else
      others << e;
  }
  // Another window's entries: the one published last comes first.
  std::stable_sort(others.begin(), others.end(), [](const Entry &a, const Entry &b) { return a.serial > b.serial; });
  // The sort is stable and descending by serial: serials 3, 7, 5 come out as 7, 5, 3.
  QList<Entry> r = own;
  if (m_includeDM && TfrmDM::instance()) {
    // These entries are built on each call and are not stored, so they carry no key field, no
    // loader and serial 0.
    for (TqyDataSet *ds : {TfrmDM::instance()->company(), TfrmDM::instance()->operatorData()}) {
      Entry e;
      e.name = ds->name();
      e.owner = TfrmDM::instance();
      e.dataSet = ds;
      r << e;
    }
  }
  r += others;
  return r;
}

TqyDataSetRegistry::Entry TqyDataSetRegistry::find(const QString &name, const QObject *owner) const {
  // The first match in look-up order wins, so a window's own data set hides one of the same name
  // in the data module or another window.
  for (const Entry &e : ordered(owner))
    if (e.name.compare(name, Qt::CaseInsensitive) == 0)
      return e;
  return {};
}

bool TqyDataSetRegistry::contains(const QString &name, const QObject *owner) const {
  return !find(name, owner).dataSet.isNull();
}

QStringList TqyDataSetRegistry::names(const QObject *owner) const {
  QStringList r;
  for (const Entry &e : ordered(owner))
    if (!r.contains(e.name, Qt::CaseInsensitive))
      r << e.name;
  return r;
}

TqyDataSetRegistry::DetailLoader TqyDataSetRegistry::sqlLoader(const QString &sql) {
  // The SQL is captured by value, and the key is bound as the single positional parameter when
  // opening `into`.
  return [sql](const QVariant &key, TqyDataSet *into, QString *error) {
    if (into->open(sql, {key}))
      return true;
    if (error)
      *error = into->lastError();
    return false;
  };
}
