#pragma once
// The process's memory as the benchmarks print it: a value of /proc/self/status, and the
// reset of its peak (VmHWM) to the present size before a step.

#include <fstream>
#include <string>

namespace bench {

// A value of /proc/self/status in MB ("VmRSS", "VmHWM").
inline double MemoriaMB(const char *chave) {
  std::ifstream f("/proc/self/status");
  const std::string prefixo = std::string(chave) + ":";
  for (std::string l; std::getline(f, l);)
    if (l.rfind(prefixo, 0) == 0) return std::stod(l.substr(prefixo.size())) / 1024.0;
  return -1;
}

// Makes the peak (VmHWM) start again from the present size.
inline void ZeraPico() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace bench
