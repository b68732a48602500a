// A shared library that exports neither getModuleProperties nor makeModule:
// a file with the module extension that is no module.
int unrelatedLibraryFunction(int value) { return value + 1; }
