#pragma once
// brevio-admin render: a report template to PDF or PNG, for automation and
// for checking templates.
//
//   brevio-admin render <template.fr3> <output.pdf|output.png>
//                [--db <database>] [--data <名称>=<select …>]… [--dpi <n>]
//
// Each --data opens a named data set from a statement on the database; with
// --db, "企业资料" is read from DicComp unless a --data names it. The four
// capital functions are registered. Runs without a display.

// Called by brevio-admin's main before any application object exists.
int qyAdminRender(int argc, char **argv);
