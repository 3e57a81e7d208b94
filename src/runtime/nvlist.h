// Named value lists and the substitution of "@name" parameters in message texts.
#pragma once

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/strutil.h"

struct NVNode {
  std::string name;
  std::string value;
};

// Names are unique and compare without case; new entries go in at the front. The job
// server keeps a few hundred names in the process-wide list and sets or reads a score of
// them for every message, so a name is found through a hashed index of the entries
// rather than by walking them; the list itself keeps the order they were made in.
class NVList {
 public:
  const std::list<NVNode>& entries() const { return entries_; }

 private:
  friend NVNode* NVListFind(NVList* list, std::string_view name);
  friend int NVListSet(NVList* list, std::string_view name, const char* value);
  friend int NVListSet(NVList* list, std::string_view name, std::string_view value);
  friend void NVListFree(NVList* list);
  void Remove(std::string_view name);

  std::list<NVNode> entries_;
  // Each entry by its name (the view is of the entry's own name, which never changes).
  std::unordered_map<std::string_view, std::list<NVNode>::iterator, NoCaseHash, NoCaseEqual> index_;
};

std::unique_ptr<NVList> NVListCreate();
// A null list is the process-wide list. A null value removes the name. 1, or 0 when
// memory runs out.
int NVListSet(NVList* list, std::string_view name, const char* value);
int NVListSet(NVList* list, std::string_view name, std::string_view value);
// The value, or nullptr.
const char* NVListGet(NVList* list, std::string_view name);
NVNode* NVListFind(NVList* list, std::string_view name);
// Empties the list; for the null list the process-wide list is released.
void NVListFree(NVList* list);
NVList* NVListGetGlobal();

// "@tb" tab, "@sm" ";", "@lf" LF, "@cr" CR, "@qu" '"', "@at" "@".
void MsgSetDefaultParams();

// The text with its parameters replaced ("@P1." by the value of "@P1", "@getprofile(key,
// section, file)" by an INI value). Inserted values are never scanned again; nothing when
// the result would pass kMsgSubstituteMax characters.
std::optional<std::string> MsgSubstitute(std::string_view text);
inline constexpr size_t kMsgSubstituteMax = 64 * 1024;
