// qvDataRegistry: the command table of a data stream, command word to node factory,
// sorted by word with letter case ignored. A factory is handed the stream just after the
// word on its command line and reads as much as its command owns; it returns the new node
// (or none) for the caller to append.
#pragma once

#include "lib/core/lookup_map.h"
#include "lib/core/qvstring.h"

class qvDataNode;
class qvDataStreamFile;

using qvDataFactory = qvDataNode* (*)(qvDataStreamFile& stream, const qvString& word);
using qvDataCommandMap = qvLookupMap<qvString, qvDataFactory>;

class qvDataRegistry : public qvDataCommandMap {
 public:
  qvDataRegistry() = default;
  qvDataRegistry(const qvDataRegistry& o) : qvDataCommandMap() { CopyFrom(o); }
  qvDataRegistry& operator=(const qvDataRegistry& o) {
    if (this != &o) CopyFrom(o);
    return *this;
  }

  // Every entry of the word (case ignored) goes; then the pair is stored.
  void RegisterDataCommand(const qvString& word, qvDataFactory factory);
  qvDataFactory LookupDataCommand(const qvString& word) const;
  void GetRegisterDataCommands(qvDataCommandMap& out) const;
  void SetRegisterDataCommands(const qvDataCommandMap& in) { CopyFrom(in); }

 private:
  void CopyFrom(const qvDataCommandMap& from);
  // Where the last word looked up was found: a data file names the same few commands over
  // and over. Checked against the table on every use, which may have changed since.
  mutable uint32_t lastAt_ = UINT32_MAX;
};
