// The circulation list of a form: for each step of its route the To, Cc and Bcc addresses
// of that step. Stored (in the routing record or a file of its own) as one line per
// non-empty list, To lists of every step first, then Cc, then Bcc:
//
//   <key><step><separator><names>
//   key        text 24658 (To), 24659 (Cc) or 24660 (Bcc)
//   step       five decimal digits with leading zeros, counted from 0
//   separator  text 24657
//   names      the list's names joined with its default separator
//
// On reading, a key whose step is not five decimal digits is ignored; a step beyond 9999
// raises 24580.
#pragma once

#include "lib/core/dependency.h"
#include "lib/core/ptr_array.h"
#include "lib/email/qvem52.h"
#include "lib/platform/fileid.h"

class qvStreamFile;

class qvFxCircList : public qvDependencySubject {
 public:
  explicit qvFxCircList(qvEmEnv& env) : env_(&env) {}
  qvFxCircList(const qvFxCircList& o);
  qvFxCircList& operator=(const qvFxCircList& o);
  ~qvFxCircList() override;

  unsigned Size() const { return to_.Count(); }
  // Null for another kind or a step past the end.
  const qvEmAddrList* GetAddr(qvEmPropCode kind, unsigned step) const;
  void SetAddr(qvEmPropCode kind, unsigned step, const qvEmAddrList& list);
  void SetAddr(qvEmPropCode kind, unsigned step, const qvString& names);
  void Insert(unsigned step) { AddToList(step); }
  void Delete(unsigned step);
  void Clear();
  void Append(const qvFxCircList& other, unsigned start, unsigned count);
  bool operator==(const qvFxCircList& o) const;
  bool operator!=(const qvFxCircList& o) const { return !(*this == o); }

  void Load(const qvFileId& file);
  void Save(const qvFileId& file) const;
  void Save(qvStreamFile& stream) const;
  void Load(qvStreamFile& stream);
  // Takes one stored line; 1 when it was a circulation line.
  int LoadLine(const qvString& name, const qvString& value);

 private:
  void Copy(const qvFxCircList& o) { Append(o, 0, o.Size()); }
  void AddToList(unsigned step);
  qvEmAddrList* LocateAddrList(qvEmPropCode kind, unsigned step) const;
  void WriteOneList(qvStreamFile& stream, qvEmPropCode kind, uint16_t keyId) const;
  void AppendStep(const qvFxCircList* other, unsigned step);

  qvEmEnv* env_;
  qvPtrArray<qvEmAddrList*> to_;
  qvPtrArray<qvEmAddrList*> cc_;
  qvPtrArray<qvEmAddrList*> bcc_;
};
