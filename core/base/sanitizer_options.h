#pragma once
// Firebird's client library keeps caches (iconv handles, plugin state) until the
// process ends, which LeakSanitizer reports as leaks. Programs built with the
// sanitizers include this once, in the file that holds main().

extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options() {
  return "detect_leaks=0";
}
