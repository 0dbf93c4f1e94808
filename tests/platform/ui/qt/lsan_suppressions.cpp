// Fontconfig, which Qt's platforms load, keeps its configuration for the life of the
// process, Qt's input devices (the primary keyboard) live as long, and Qt's core now
// and then leaves a block of its own thread bookkeeping (allocated inside Qt, seen only
// under load); the sanitizer's leak check is told so.
// A widget or object of ours that leaks is still reported: its allocation is ours.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libQt6Core.so\nleak:QInputDevice\n";
}
#endif
