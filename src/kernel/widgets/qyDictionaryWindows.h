#pragma once
// Makes the numbering, type and dictionary windows known to the main window
// (TqyModuleRegistry), each as a modal entry:
//
//   "TfrmBillSet"            the rules window "单据设置"
//   "TfrmType:<group>"       the type window of a group: "TfrmType:商品",
//                            "TfrmType:客户", "TfrmType:供应商", "TfrmType:壳体"
//   "TfrmOther:<type>"       the dictionaries of the main menu, with their
//                            captions: "TfrmOther:部门资料" opens 部门资料 as
//                            "企业资料管理 - [部门资料]"; likewise 雇员资料 and
//                            仓库资料 (企业资料管理), 商品单位, 交易货币, 安全规范
//                            and 商品属性 (商品资料管理), 客户等级 (客户资料管理),
//                            供应等级 (供应资料管理)
//
// Module windows open their own dictionaries directly with ShowDictionary
// (TfrmOther.h) and type windows with ShowTypeWindow (TfrmType.h). The
// entries test no permission: the main window does before it runs them.

void registerDictionaryWindows();
