#include "lib/data/data_registry.h"

namespace {

void CopyEntries(qvDataCommandMap& to, const qvDataCommandMap& from) {
  to.Clear();
  for (uint32_t i = 0; i < from.Count(); ++i) to.Insert(from[i]->key, from[i]->value);
  to.DefaultItem() = const_cast<qvDataCommandMap&>(from).DefaultItem();
}

}  // namespace

void qvDataRegistry::RegisterDataCommand(const qvString& word, qvDataFactory factory) {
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
  return Lookup(word)->value;
}

void qvDataRegistry::GetRegisterDataCommands(qvDataCommandMap& out) const { CopyEntries(out, *this); }

void qvDataRegistry::CopyFrom(const qvDataCommandMap& from) {
  if (&from != this) CopyEntries(*this, from);
}
