/*
 * Reads and writes the Skins table of the profile store and applies a style to the whole
 * application. In SkinSelected, 0 marks the chosen row and -1 marks the others. `qyChooseSkin`
 * changes that mark in one transaction, and `qySelectedSkinName` reads it back. `qyApplySkin`
 * turns a name such as "Fusion:Dark" into a Qt style plus an optional palette. Every store
 * function gives an empty or false result when no data module instance exists.
 */
#include "qySkins.h"

#include "TfrmDM.h"

#include <QApplication>
#include <QPalette>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleFactory>

QList<TqySkin> qySkins() {
  QList<TqySkin> r;
  if (!TfrmDM::instance())
    return r;
  // If the query fails, the list stays empty; the store's own result is not checked here.
  TfrmDM::instance()->withProfileStore([&](QSqlDatabase &db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select mniName, SkinName, SkinCaption, SkinSelected from Skins order by mniName")))
      return false;
    while (q.next())
      r.append(TqySkin{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt()});
    return true;
  });
  return r;
}

QString qySelectedSkinName() {
  QString name;
  if (TfrmDM::instance())
    TfrmDM::instance()->withProfileStore([&](QSqlDatabase &db) {
      QSqlQuery q(db);
      // When several rows are marked 0, the one first by mniName wins.
      if (q.exec(QStringLiteral("select SkinName from Skins where SkinSelected=0 order by mniName")) && q.next())
        name = q.value(0).toString();
      // Returns true even without a row, so the result is then an empty name.
      return true;
    });
  return name;
}

bool qyChooseSkin(const QString &caption) {
  if (!TfrmDM::instance())
    return false;
  return TfrmDM::instance()->withProfileStore([&](QSqlDatabase &db) {
    if (!db.transaction())
      return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update Skins set SkinSelected=0 where SkinCaption=?"));
    q.addBindValue(caption);
    // A caption that names no row would leave no style selected.
    bool ok = q.exec() && q.numRowsAffected() > 0;
    QSqlQuery o(db);
    if (ok) {
      // The null test is needed because `<>` against null is never true in SQL, so rows with no
      // caption would otherwise keep their mark.
      o.prepare(QStringLiteral("update Skins set SkinSelected=-1 where SkinCaption<>? or SkinCaption is null"));
      o.addBindValue(caption);
      ok = o.exec();
    }
    // Commits on success. On any failure it rolls back and yields false through the comma
    // expression.
    return ok ? db.commit() : (db.rollback(), false);
  });
}

namespace {
QPalette darkPalette() {
  QPalette p;
  const QColor window(0x2d, 0x30, 0x36), base(0x23, 0x25, 0x2a), text(0xe6, 0xe6, 0xe6), accent(0x3d, 0x8e, 0xd8);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Link, accent.lighter(130));
  p.setColor(QPalette::Highlight, accent);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
  // Disabled text in the three text roles becomes mid-grey, so that it stands apart from enabled
  // text.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
  return p;
}

// Tints only five roles of the style's own palette and keeps the rest.
QPalette bluePalette(const QPalette &base) {
  QPalette p = base;
  p.setColor(QPalette::Window, QColor(0xe4, 0xee, 0xf9));
  p.setColor(QPalette::Button, QColor(0xd6, 0xe6, 0xf7));
  p.setColor(QPalette::AlternateBase, QColor(0xee, 0xf4, 0xfc));
  p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xba));
  p.setColor(QPalette::HighlightedText, Qt::white);
  return p;
}
} // namespace

bool qyApplySkin(const QString &skinName) {
  // Everything before the first colon is the style name; for example, "Fusion:Dark" gives "Fusion"
  // and "dark", while "Windows" gives no variant.
  const QString styleName = skinName.section(QLatin1Char(':'), 0, 0).trimmed();
  const QString variant = skinName.section(QLatin1Char(':'), 1).trimmed().toLower();
  // Every check runs before `setStyle`, so a rejected name changes nothing.
  if (styleName.isEmpty() || !QStyleFactory::keys().contains(styleName, Qt::CaseInsensitive))
    return false;
  if (!variant.isEmpty() && variant != QLatin1String("dark") && variant != QLatin1String("blue"))
    return false;
  QStyle *style = QStyleFactory::create(styleName);
  if (!style)
    return false;
  // QApplication takes ownership of the style object.
  QApplication::setStyle(style);
  // With no variant, the style's standard palette replaces any dark or blue palette applied
  // earlier.
  QPalette p = style->standardPalette();
  if (variant == QLatin1String("dark"))
    p = darkPalette();
  else if (variant == QLatin1String("blue"))
    p = bluePalette(p);
  QApplication::setPalette(p);
  return true;
}
