// KivoRegistryForThisFill (declared in test_model.h): one test registry per vocabulary fill.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "lib/forms/testing/kivo_test_hooks.h"
#include "lib/platform/mutex.h"

template <class Registry>
const Registry& KivoRegistryForThisFill() {
  // Built complete under the schema mutex before anyone can read it.
  static std::vector<std::unique_ptr<Registry>> built;
  static std::atomic<const Registry*> current{nullptr};
  static std::atomic<int> builtFor{-1};
  const int fills = KivoTesting::vocabularyFillCount();
  if (builtFor.load(std::memory_order_acquire) != fills) {
    qvAcquireMutex hold(Registry::getKivoSchemaMutex());
    if (builtFor.load(std::memory_order_acquire) != fills) {
      built.push_back(std::unique_ptr<Registry>(new Registry()));
      current.store(built.back().get(), std::memory_order_release);
      builtFor.store(fills, std::memory_order_release);
    }
  }
  return *current.load(std::memory_order_acquire);
}
