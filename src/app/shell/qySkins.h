#pragma once
// Visual styles ("皮肤"): rows of Skins in the profile store, applied as Qt
// styles with an optional palette ("Fusion", "Fusion:Dark", "Windows", ...).

#include <QList>
#include <QString>

struct TqySkin {
  QString mniName, SkinName, SkinCaption;
  int SkinSelected = -1; // 0 selected, -1 the others
};

// Every style row, in order of mniName.
QList<TqySkin> qySkins();
// SkinName of the selected row (SkinSelected 0), or empty.
QString qySelectedSkinName();
// Marks the row with this caption as the selected one and every other row
// as not selected, in one transaction.
bool qyChooseSkin(const QString &caption);
// Applies a style name to the whole application; false (and nothing
// changes) when the style is not available here.
bool qyApplySkin(const QString &skinName);
