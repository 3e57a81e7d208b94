// Fuzz target: the job card handler's rules file, read against a small data file.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/nojob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* rules = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (rules == nullptr) return 0;
  static char text[] = "\xEF\xBB\xBFINVOICE 1234\nCustomer: Orvex\nTotal 99.00\n";
  std::FILE* dataFile = fmemopen(text, sizeof text - 1, "rb");
  std::string card;
  // Malformed text parts print the rest of their line; the target does not need it.
  std::FILE* saved = stdout;
  stdout = std::fopen("/dev/null", "w");
  const int rc = NoJobFindCard(rules, dataFile, card);
  std::fclose(stdout);
  stdout = saved;
  if (rc == 0 && card.size() > kNoJobMaxCard) __builtin_trap();
  std::fclose(dataFile);
  std::fclose(rules);
  return 0;
}
