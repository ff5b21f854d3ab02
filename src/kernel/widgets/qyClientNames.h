#pragma once
// Completing a partner name typed into a combo box (clients and suppliers of
// TClient). When the operator holds the restriction code S03B02B08 (clients)
// or S03B03B08 (suppliers), only partners whose ClientSalesman is the
// operator himself are offered.

#include <QComboBox>
#include <QString>
#include <QStringList>

// Names of the clients and suppliers whose name contains `text`, restricted
// as above, ordered by partner code. Database errors throw TqyDbError.
QStringList qyClientNamesLike(const QString &text);

// The combo's text is the search text: exactly one match replaces the text
// with that name; otherwise the item list becomes the matching names (empty
// when none).
void CompleteClientName(QComboBox *combo);

// Completes the combo's typed text as above each time the user leaves it
// (while it is enabled and not empty); database errors are shown.
void CompleteClientNameOnLeave(QComboBox *combo);

// A partner box: typed text, and an arrow that lists the clients and
// suppliers whose name contains the text typed so far (all of them when it
// is empty), restricted as above. The text stays until one is picked.
class TqyPartnerCombo : public QComboBox {
public:
  explicit TqyPartnerCombo(QWidget *parent = nullptr);
  void showPopup() override;
};
