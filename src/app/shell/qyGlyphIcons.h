#pragma once
// The program's small pictures, drawn at run time: a coloured tile with one
// character, so that every entry has a picture that says what it is.

#include <QColor>
#include <QIcon>
#include <QString>

// A tile with `glyph` (one or two characters) on `color`.
QIcon qyGlyphIcon(const QString &glyph, const QColor &color);

// The picture of an index of the shared 16-pixel tool pictures (the indexes
// the module rows name); a null icon for an index without a picture.
QIcon qyToolPicture(int index);
