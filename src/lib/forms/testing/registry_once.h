// KivoRegistryOnce (declared in test_model.h): a test registry built once, complete, under
// the schema mutex before anyone can read it. Its class tables are keyed on the
// vocabulary's character blocks; the tests that empty and refill the vocabulary put the
// blocks they found back (KivoTesting::SavedVocabulary), so the registry stays valid.
#pragma once

#include "lib/platform/mutex.h"

template <class Registry>
const Registry& KivoRegistryOnce() {
  static const Registry* const registry = [] {
    qvAcquireMutex hold(Registry::getKivoSchemaMutex());
    return new Registry();
  }();
  return *registry;
}
