// Linked into every test executable of a ThreadSanitizer build: the runtime reads its
// suppressions from the repository's list (ThreadSanitizerQt.supp) whoever starts the test,
// ctest, scripts/test or a debugger. TSAN_OPTIONS given in the environment come after these.
extern "C" const char* __tsan_default_options()
{
    return "suppressions=" OLV_TSAN_SUPPRESSIONS;
}
