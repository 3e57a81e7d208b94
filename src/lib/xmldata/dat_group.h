// A record (transaction) and a data group: ordered lists of owned child writers. A record
// writes its values, then its groups (a record that starts a new copy of the form writes
// "^form <form>" first, as a data file does between two copies); a group opens with
// ^form, ^group or
// ^DataGroup Begin, writes its children (in document order, or values first), undefines
// the globals it defined and closes with ^DataGroup End and the end group line as asked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib/core/small_blocks.h"
#include "lib/xmldata/dat_object.h"

class qvDatTrans : public qvDatObject {
 public:
  qvDatTrans() = default;
  ~qvDatTrans() override = default;

  void output(qvStreamFile& out) override;
  const qvString& className() const override { return qvString::EmptyString(); }
  // Appends at the end and takes ownership.
  void appendChild(qvDatObject* child) { children_.emplace_back(child); }
  size_t childCount() const { return children_.size(); }
  // The record starts a new copy of this form (the argument of a ^form line); empty: it
  // goes on the form the lines before it print.
  void newCopyOf(const qvString& form) { newCopyOf_ = form; }

 private:
  void outputRecord(qvStreamFile& out);

  std::vector<std::unique_ptr<qvDatObject>> children_;
  qvString newCopyOf_;
  // The record's lines while it writes them; room for a record of a hundred short values
  // from the start.
  static constexpr size_t kRecordLines = 4096;
  std::u16string recordLines_;
};

class qvDatGroup : public qvDatObject {
 public:
  qvDatGroup(const qvString& name, const qvString& startPrefix, const qvString& endPrefix, int useDataGroup,
             int documentOrder, int isForm, int useEndGroup);
  ~qvDatGroup() override = default;

  void output(qvStreamFile& out) override;
  void name(qvString& out) override { out = name_; }
  const qvString& className() const override;
  Kind kind() const override { return kGroupWriter; }
  void appendChild(qvDatObject* child) { children_.emplace_back(child); }
  size_t childCount() const { return children_.size(); }
  // Room for that many children at once (a group of a hundred values would otherwise move
  // its list eight times).
  void reserveChildren(size_t n) { children_.reserve(n); }
  // A record's groups are made and freed by the thousand.
  QV_SMALL_BLOCK_ALLOCATION;

 private:
  qvString name_;
  std::vector<std::unique_ptr<qvDatObject>> children_;
  int useDataGroup_;
  int documentOrder_;
  int isForm_;
  int useEndGroup_;
  qvString startPrefix_;
  qvString endPrefix_;
};
