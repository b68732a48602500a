// The hooks on Windows. A module file calls the C runtime and the system
// through its import address table, which the loader fills when it loads
// the file; pointing those entries at hooks in this program lets each hook
// see the call, report it and pass it on. The module file links its C++
// runtime statically, so its operator new and delete reach the C runtime's
// malloc and free through the same table.
#pragma once

namespace realtime {

// Points the import entries of the module file that contains `address` at
// the hooks, and those of every C runtime DLL it imports, so that the heap,
// lock and file calls the runtime makes on the module's behalf are seen too.
// Answers how many entries of the module file itself now reach a hook.
int hookModuleImports(const void* address);

}  // namespace realtime
