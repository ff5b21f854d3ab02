// Fuzz target: the report template loader. A template that loads must save
// to a file that loads back and saves to the same bytes again.
#include "TqyReportTemplate.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TqyReportTemplate t;
  QString error;
  if (!TqyReportTemplate::fromXml(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &t, &error))
    return 0;
  const QByteArray saved = t.toXml();
  TqyReportTemplate back;
  if (!TqyReportTemplate::fromXml(saved, &back, &error) || back.toXml() != saved)
    std::abort();
  return 0;
}
