#include "TqyServerPasswords.h"

#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <qt6keychain/keychain.h>

namespace {
bool g_enabled = true;
QHash<QString, QString> *g_memory = nullptr; // tests: stands in for the keyring
const QString kService = QStringLiteral("Brevio");

// Runs a keyring job (which deletes itself when done), waiting at most a
// few seconds; `onDone` reads its result.
bool runJob(QKeychain::Job *job, const std::function<void(QKeychain::Job *)> &onDone = {}) {
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  QEventLoop loop;
  bool done = false, ok = false;
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *j) {
    done = true;
    ok = j->error() == QKeychain::NoError;
    if (ok && onDone)
      onDone(j);
    loop.quit();
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  job->start();
  if (!done)
    loop.exec();
  // A job that did not answer in time finishes (and deletes itself) later,
  // without anyone waiting for it.
  return done && ok;
}
} // namespace

void TqyServerPasswords::setEnabled(bool on) { g_enabled = on; }
void TqyServerPasswords::useMemoryStore(QHash<QString, QString> *store) { g_memory = store; }
bool TqyServerPasswords::enabled() { return g_enabled; }

bool TqyServerPasswords::read(const QString &profileKey, QString *password) {
  if (g_memory) {
    if (!g_memory->contains(profileKey))
      return false;
    *password = g_memory->value(profileKey);
    return true;
  }
  if (!g_enabled)
    return false;
  auto *job = new QKeychain::ReadPasswordJob(kService);
  job->setKey(profileKey);
  QString value;
  if (!runJob(job, [&](QKeychain::Job *j) { value = static_cast<QKeychain::ReadPasswordJob *>(j)->textData(); }))
    return false;
  *password = value;
  return true;
}

bool TqyServerPasswords::write(const QString &profileKey, const QString &password) {
  if (g_memory) {
    g_memory->insert(profileKey, password);
    return true;
  }
  if (!g_enabled)
    return false;
  auto *job = new QKeychain::WritePasswordJob(kService);
  job->setKey(profileKey);
  job->setTextData(password);
  return runJob(job);
}

void TqyServerPasswords::remove(const QString &profileKey) {
  if (g_memory) {
    g_memory->remove(profileKey);
    return;
  }
  if (!g_enabled)
    return;
  auto *job = new QKeychain::DeletePasswordJob(kService);
  job->setKey(profileKey);
  runJob(job);
}
