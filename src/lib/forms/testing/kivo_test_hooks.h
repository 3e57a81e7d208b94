// Test hooks of the vocabulary fill, exported by kivo for its own tests only: a callback run
// before each row is filled (it may throw, or wait), and a way back to the unfilled state.
#pragma once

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

}  // namespace KivoTesting
