// Built into the program only with the sanitizers on: allocations that the system's font and
// message-bus libraries keep for the life of the process are not leaks of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}
