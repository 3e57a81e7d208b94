// One process-wide count of the changes that can give a node another name: a renamed
// element or attribute, an attribute's value set, added or taken away, a node given another
// peer or name. What is derived from names (the positions of alike siblings) holds while
// the count stays. Moving nodes about does not count: it changes lists, which keep their
// own change count.
#pragma once

#include <atomic>
#include <cstdint>

inline std::atomic<uint64_t> g_qvNameEpoch{1};

inline uint64_t qvNameEpoch() { return g_qvNameEpoch.load(std::memory_order_acquire); }
inline void qvNamesChanged() { g_qvNameEpoch.fetch_add(1, std::memory_order_acq_rel); }
