#pragma once
// The report designer's own options: the grid objects snap to, whether it is
// drawn, the font new text objects get and the unit lengths are shown in.
// Kept in the program's local settings (brevio.ini, group "ReportDesigner")
// and applied as soon as they are confirmed.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;

struct TqyDesignOptions {
  double gridStep = 0.5;  // mm
  bool snapToGrid = true;
  bool showGrid = true;
  QString fontFamily;     // new text objects; empty: the report's default font
  double fontSize = 0;    // points; 0: the report's default size
  QString unit = QStringLiteral("mm"); // mm, cm or in: lengths in the property panel

  // Millimetres per unit, the decimals a length shows with and the unit's caption.
  static double unitFactor(const QString &unit);
  static int unitDecimals(const QString &unit);
  static QString unitCaption(const QString &unit);
  static QStringList units() { return {QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("in")}; }

  // The options kept in the local settings; the defaults where none are kept.
  static TqyDesignOptions load();
  // False when there is no settings file to keep them in.
  bool save() const;
  bool operator==(const TqyDesignOptions &o) const = default;
};

// "选项": edits the designer options.
class TfrmRPOptions : public QDialog {
public:
  explicit TfrmRPOptions(const TqyDesignOptions &o, QWidget *parent = nullptr);
  TqyDesignOptions options() const;

  QDoubleSpinBox *spnGrid;
  QCheckBox *chkSnap, *chkShowGrid;
  QCheckBox *chkOwnFont;
  QFontComboBox *cbbFont;
  QDoubleSpinBox *spnFontSize;
  QComboBox *cbbUnit;
};
