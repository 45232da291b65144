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
         "leak:libcups.so\n"
         "leak:libglib-2.0.so\n"
         "leak:_dl_map_object_deps\n";
}

// LeakSanitizer does not scan thread-local storage here: the Firebird client loads and
// unloads its engine and character-set modules, and the check misreads the thread-local
// blocks those modules leave behind and crashes. Memory held only through thread-local
// pointers (GLib's per-thread data, the dynamic loader's own) is then reported, and those
// two are suppressed above; anything of ours reachable only that way would be reported
// too, never hidden.
extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_options() { return "use_tls=0"; }
