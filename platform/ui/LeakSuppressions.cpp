// Linked into the program and the window library's tests: allocations that the system's font
// and message-bus libraries keep for the life of the process, and the strings the PostgreSQL
// ODBC driver never frees after a connection, are not leaks of ours, and the leak checker of
// the asan preset is told to let them be.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:psqlodbcw.so\n";
}
