// The hooks on Windows. A module file calls the C runtime and the system
// through its import address table, which the loader fills when it loads
// the file; pointing those entries at hooks in this program lets each hook
// see the call, report it and pass it on. A module file that links its C
// runtime statically is seen at the system calls its runtime makes
// (HeapAlloc, EnterCriticalSection, CreateFileW, WriteFile, Sleep,
// CreateThread...); one that imports a C runtime DLL is seen at that DLL's
// functions, and the DLL's own imports are hooked too, so the heap, lock
// and file calls it makes on the module's behalf are seen as well.
#pragma once

namespace validator {

// Points the import entries of the module file that contains `address` at
// the hooks, and those of every C runtime DLL it imports. Answers how many
// entries of the module file itself now reach a hook.
int hookModuleImports(const void* address);

// Points the imports of the C runtime DLLs this program has loaded at the
// hooks, before a module file loads: what its start-up asks of them (a
// thread, a table allocated for good) is seen even before its own import
// table can be hooked.
void hookRuntimeImports();

}  // namespace validator
