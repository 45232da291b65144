#pragma once
// Firebird's client library and its engine plugin keep caches (iconv handles, plugin
// state, the engine's pools), and CUPS its printer caches, until the process ends, which
// LeakSanitizer reports as leaks. Leak detection stays on for our own code; those
// libraries' allocations are suppressed. Programs built with the sanitizers include this once, in the file that
// holds main().

extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions() {
  return "leak:libfbclient.so\n"
         "leak:libEngine12.so\n"
         "leak:libicuuc.so\n"
         "leak:libicui18n.so\n"
         "leak:libSrp.so\n"
         "leak:libudr_engine.so\n"
         "leak:libfontconfig.so\n"
         "leak:libcups.so\n";
}
