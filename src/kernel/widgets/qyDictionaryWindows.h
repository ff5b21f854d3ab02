#pragma once
// Makes the numbering, type and dictionary windows known to the main window
// (TqyModuleRegistry):
//
//   "TfrmBillSet"      modal entry: the rules window "单据设置"
//   "ShowDictionary"   command (dictionary type, caption): the dictionary window
//   "ShowTypeWindow"   command (type group[, select]): the type window of a group
//
// Module windows open their own dictionaries directly with ShowDictionary
// (TfrmOther.h) and type windows with ShowTypeWindow (TfrmType.h). The
// entries test no permission: the main window does before it runs them.

void registerDictionaryWindows();
