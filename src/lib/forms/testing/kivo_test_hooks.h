// Test hooks of the vocabulary fill, exported by kivo for its own tests only: a callback run
// before each row is filled (it may throw, or wait), a way back to the unfilled state, and
// a way back to the vocabulary a test found.
#pragma once

#include <memory>

namespace KivoTesting {

// Rows are counted from 0 over the names, then over the relations.
using FillHook = void (*)(int row, void* context);
void setFillHook(FillHook hook, void* context);
// Empties every name and relation and clears the filled flag, as if the library had just
// been loaded.
void forgetVocabulary();
int vocabularyFilled();
// Completed fills since load.
int vocabularyFillCount();

// The vocabulary as it is when made, put back when it goes: every name and relation with the
// character block it had, and the filled flag. A test that empties and refills the
// vocabulary holds one, so the tests after it find the blocks that the registries' class
// tables were keyed on when they were built.
class SavedVocabulary {
 public:
  SavedVocabulary();
  ~SavedVocabulary();
  SavedVocabulary(const SavedVocabulary&) = delete;
  SavedVocabulary& operator=(const SavedVocabulary&) = delete;

 private:
  struct Copy;
  std::unique_ptr<Copy> copy_;
};

}  // namespace KivoTesting
