/*
 * Pairs command words with node factories: registering a word replaces its entries, a lookup
 * remembers where it last hit, and copying clears the target before refilling it, default item
 * included.
 */
#include "lib/data/data_registry.h"

namespace {

void CopyEntries(qvDataCommandMap& to, const qvDataCommandMap& from) {
  to.Clear();
  for (uint32_t i = 0; i < from.Count(); ++i) to.Insert(from[i]->key, from[i]->value);
  to.DefaultItem() = const_cast<qvDataCommandMap&>(from).DefaultItem();
}

}  // namespace

void qvDataRegistry::RegisterDataCommand(const qvString& word, qvDataFactory factory) {
  // Runs from the end down, so that RemoveAt shifts no entry still to be checked.
  for (uint32_t i = Count(); i-- > 0;) {
    if ((*this)[i]->key == word) {
      delete (*this)[i];
      RemoveAt(i);
    }
  }
  Insert(word, factory);
}

qvDataFactory qvDataRegistry::LookupDataCommand(const qvString& word) const {
  if (word.IsEmpty()) return nullptr;
  // The entry found last time, when it is still the first of the word's.
  const uint32_t at = lastAt_;
  if (at < Count() && (*this)[at]->key == word && (at == 0 || !((*this)[at - 1]->key == word)))
    return (*this)[at]->value;
  const Item* item = Lookup(word);
  for (uint32_t i = 0; i < Count(); ++i)
    if ((*this)[i] == item) {
      lastAt_ = i;
      break;
    }
  return item->value;
}

void qvDataRegistry::GetRegisterDataCommands(qvDataCommandMap& out) const { CopyEntries(out, *this); }

void qvDataRegistry::CopyFrom(const qvDataCommandMap& from) {
  // Copying the table onto itself would clear it before its entries were read.
  if (&from != this) CopyEntries(*this, from);
}
