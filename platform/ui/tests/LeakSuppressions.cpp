// Allocations that the system's font library keeps for the life of the process; the leak
// checker of the asan preset is told to let them be.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
