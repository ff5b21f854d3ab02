#pragma once
// The one place where every subsystem makes its windows known to the main
// window (TqyModuleRegistry). main() calls registerAllWindows() once.

// The shell's own windows ("关于我们", "扫码联系", "皮肤").
void registerShellWindows();
// Every subsystem's windows, the shell's included.
void registerAllWindows();
