#pragma once
// Pictures of the start-up and information windows.

#include <QImage>
#include <QString>

// Loads the file `relPath` (relative to the data root, e.g. "Images/Logo.png");
// when that fails for any reason, the picture stored in column `imgsColumn`
// (ImgsLogo, ImgsLogin, ImgsSetup, ImgsAboutUs) of the first Imgs row of the
// profile store. Both missing: a null image, and no message.
QImage qyLoadPicture(const QString &relPath, const QString &imgsColumn);
