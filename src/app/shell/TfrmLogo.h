#pragma once
// The splash window shown while the program starts: borderless, 488 x 300,
// centred, filled by its picture (Images/Logo.png, else ImgsLogo).

#include <QWidget>

class TfrmLogo : public QWidget {
  Q_OBJECT
public:
  explicit TfrmLogo(QWidget *parent = nullptr);
  QImage picture() const { return m_picture; }

protected:
  void paintEvent(QPaintEvent *e) override;

private:
  QImage m_picture;
};
