#pragma once

// Allocations that libraries keep until the process ends, which LeakSanitizer would report
// as leaks. Each entry names the one place a library makes such a cache, so that anything
// else allocated inside those libraries on our behalf (an attachment, a statement, a blob
// or a cursor we never release) is still reported:
// - mp_init: the Firebird client's big-number constants for its SRP login, made once;
// - iconv_open: the character-set converters the Firebird client opens once and keeps;
// - GLib's per-thread data (Qt's event dispatcher) and CUPS's printer caches;
// - _dl_map_object_deps: the dynamic loader's lists for the modules the client loads.
// Programs built with the sanitizers include this once, in the file that holds main().

extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions() {
  return "leak:mp_init\n"
         "leak:iconv_open\n"
         "leak:libglib-2.0.so\n"
         "leak:libcups.so\n"
         "leak:_dl_map_object_deps\n";
}

// LeakSanitizer does not scan thread-local storage here: the Firebird client loads and
// unloads its engine and character-set modules, and the check misreads the thread-local
// blocks those modules leave behind and crashes. Memory held only through thread-local
// pointers (GLib's per-thread data, the dynamic loader's own) is then reported, and those
// two are suppressed above; anything of ours reachable only that way would be reported
// too, never hidden.
extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_options() { return "use_tls=0"; }

// ThreadSanitizer (the tsan preset). The embedded engine holds more locks at once than the
// runtime's lock-order detector can follow (the detector then stops the program on a failed
// check of its own), so that detector is off. The engine's threads share its page cache under
// locks of its own that the runtime cannot see, the engine not being built with it: a race
// report with a frame inside the engine is the engine's and is suppressed. Any other report,
// ours or that of a library we call, stays.
extern "C" __attribute__((visibility("default"), used)) const char *__tsan_default_options() {
  return "detect_deadlocks=0";
}
extern "C" __attribute__((visibility("default"), used)) const char *__tsan_default_suppressions() {
  return "race:libEngine12.so\n";
}
