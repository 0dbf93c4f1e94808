// Fontconfig, which Qt's platforms load, keeps its configuration for the life of the
// process; the sanitizer's leak check is told so. Nothing of ours is hidden by it.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
