/*
 * Sets up the table dialog over TPostalArea with five text boxes and five grid columns, adding
 * province, city, town and the two codes in the same field order in both.
 */
#include "TfrmPostalArea.h"

TfrmPostalArea::TfrmPostalArea(QWidget *parent) : TqyTableDialog(QStringLiteral("TPostalArea"), parent) {
  setObjectName(QStringLiteral("TfrmPostalArea"));
  setWindowTitle(QStringLiteral("邮件区域管理"));
  addText(QStringLiteral("省籍："), QStringLiteral("PaProvince"));
  addText(QStringLiteral("市籍："), QStringLiteral("PaCity"));
  addText(QStringLiteral("镇区："), QStringLiteral("PaTown"));
  addText(QStringLiteral("邮编："), QStringLiteral("PaAreaCode"));
  addText(QStringLiteral("区号："), QStringLiteral("PaZip"));
  addColumn(QStringLiteral("PaProvince"), QStringLiteral("省籍"), 110);
  addColumn(QStringLiteral("PaCity"), QStringLiteral("市籍"), 110);
  addColumn(QStringLiteral("PaTown"), QStringLiteral("镇区"), 130);
  addColumn(QStringLiteral("PaAreaCode"), QStringLiteral("邮编"), 90);
  addColumn(QStringLiteral("PaZip"), QStringLiteral("区号"), 90);
}
