#pragma once
// The personnel and administration registers: vehicle use "用车登记", leave
// "请假登记", business travel "出差申请" and internal contact letters
// "联络函件", each a module window with its record search window.

#include "TfrmModule.h"
#include "TfrmSearchRecord.h"

class TfrmPrivateCar : public TfrmModule {
  Q_OBJECT
public:
  explicit TfrmPrivateCar(QWidget *parent = nullptr);
  static TqyModuleDef moduleDef();
};

class TfrmSearchPrivateCar : public TfrmSearchRecord {
  Q_OBJECT
public:
  explicit TfrmSearchPrivateCar(QWidget *parent = nullptr);
  static TqySearchDef searchDef();
};

// Leave and travel share one layout; `L` or `T` prefixes their columns.
class TfrmLeave : public TfrmModule {
  Q_OBJECT
public:
  explicit TfrmLeave(QWidget *parent = nullptr);
  static TqyModuleDef moduleDef();
};

class TfrmSearchLeave : public TfrmSearchRecord {
  Q_OBJECT
public:
  explicit TfrmSearchLeave(QWidget *parent = nullptr);
  static TqySearchDef searchDef();
};

class TfrmTravel : public TfrmModule {
  Q_OBJECT
public:
  explicit TfrmTravel(QWidget *parent = nullptr);
  static TqyModuleDef moduleDef();
};

class TfrmSearchTravel : public TfrmSearchRecord {
  Q_OBJECT
public:
  explicit TfrmSearchTravel(QWidget *parent = nullptr);
  static TqySearchDef searchDef();
};

class TfrmContactLetter : public TfrmModule {
  Q_OBJECT
public:
  explicit TfrmContactLetter(QWidget *parent = nullptr);
  static TqyModuleDef moduleDef();
};

class TfrmSearchContactLetter : public TfrmSearchRecord {
  Q_OBJECT
public:
  explicit TfrmSearchContactLetter(QWidget *parent = nullptr);
  static TqySearchDef searchDef();
};

// Makes these windows known to the main window.
void registerOfficeRecordWindows();
