// glibc's newlocale keeps the list it splits LOCPATH into (argz_add_sep) and never frees
// it; the date tests set LOCPATH to their own locales, so that memory is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }
