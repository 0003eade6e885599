// simavr 1.6 keeps parts of its core after avr_terminate: its own leaks,
// not ours. Read by LeakSanitizer in the sanitizer build, unused otherwise.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libsimavr\n"; }
