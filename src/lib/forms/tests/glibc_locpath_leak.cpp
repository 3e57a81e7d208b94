// newlocale keeps the list glibc splits LOCPATH into (argz_add_sep) and never frees it; the
// comma-locale test sets LOCPATH to its own compiled locale, so that block is not a leak
// of this library.
extern "C" const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }
