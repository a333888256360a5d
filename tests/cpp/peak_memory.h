// The most memory this process has held at once since a starting point, for tests that a large
// input passes through without being held whole (or held more than once).
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

class PeakMemory {
 public:
  // Starts counting from now: the kernel forgets the peak so far.
  PeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
    start_ = resident_kib("VmRSS:");
  }

  // How far the peak rose above the resident size at the start, in MiB.
  double growth_mib() const { return static_cast<double>(resident_kib("VmHWM:") - start_) / 1024.0; }

 private:
  static long resident_kib(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
      if (word == key) {
        long kib = 0;
        status >> kib;
        return kib;
      }
    }
    return 0;
  }
  long start_ = 0;
};
