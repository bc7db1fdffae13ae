/* The code of the version information test modules: nothing but an export to link. */
__declspec(dllexport) int productVersionModule(void) { return 0; }
