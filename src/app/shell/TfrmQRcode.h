#pragma once
// "扫码联系": the contact pictures of this installation (Images/QRcode*.png).

#include <QDialog>

class TfrmQRcode : public QDialog {
  Q_OBJECT
public:
  explicit TfrmQRcode(QWidget *parent = nullptr);
  int pictureCount() const { return m_count; }

private:
  int m_count = 0;
};
