// The lookups of sections and records over their children: by position, by name and by
// data id. "Loading" lookups walk with qvDataNodeIter, which loads unloaded children.
#include "lib/data/data_field.h"
#include "lib/data/data_sect.h"

namespace {

// Walks a node's children in order and counts matches, to turn a position, name, pointer or id
// into a child, or a child back into its number. The section searches that take a node by
// reference share EachSection, whose visitor ends the walk by returning 1. The others read
// Children() directly, so they see just what that list holds at the time. Indexes count from 0 and
// give -1 for a child that is not there; occurrences count from 1 and give 0.
int IsSection(const qvDataNode* n) { return n->Type() == qvDataType::kSect; }

// Calls visit(section, index) for each section child, loading; stops when it returns 1.
template <class F>
void EachSection(qvIntDataNode& node, F visit) {
  qvDataNodeIter it(&node);
  // Counts sections, not children: in field, a, field, b the section b gets index 1.
  uint32_t index = 0;
  for (qvDataNode* n = it.First(); n; n = it.Next())
    if (IsSection(n) && visit(static_cast<qvDataSect*>(n), index++)) return;
}

}  // namespace

uint32_t qvDataSect::qvDataSectionCount(qvIntDataNode& node) {
  uint32_t count = 0;
  EachSection(node, [&](qvDataSect*, uint32_t) { return ++count, 0; });
  return count;
}

int32_t qvDataSect::qvDataSectionIndex(qvIntDataNode& node, qvDataSect* s) {
  int32_t found = -1;
  EachSection(node, [&](qvDataSect* c, uint32_t i) { return c == s ? (found = static_cast<int32_t>(i), 1) : 0; });
  return found;
}

// Counts same-named sections up to and including s: in a, b, a the last one is occurrence 2. s
// must not be null, since its name is read.
uint32_t qvDataSect::qvDataSectionOccurrence(qvIntDataNode& node, qvDataSect* s) {
  uint32_t count = 0, found = 0;
  EachSection(node, [&](qvDataSect* c, uint32_t) {
    if (c->Name() == s->Name()) ++count;
    return c == s ? (found = count, 1) : 0;
  });
  return found;
}

// n counts from 0. A name that occurs just once is found whatever n is: with a single "a", n = 3
// still returns it, but with two the result is null.
qvDataSect* qvDataSect::qvDataFindSection(qvIntDataNode& node, const qvString& name, uint32_t n) {
  const uint32_t hash = HashName(name);
  uint32_t matches = 0;
  qvDataSect *hit = nullptr, *only = nullptr;
  EachSection(node, [&](qvDataSect* c, uint32_t) {
    if (!c->CheckName(name, hash)) return 0;
    if (matches == n) return hit = c, 1;
    only = c;
    ++matches;
    return 0;
  });
  if (hit) return hit;
  return matches == 1 ? only : nullptr;
}

qvDataSect* qvDataSect::qvDataSectionAt(qvIntDataNode& node, uint32_t i) {
  qvDataSect* hit = nullptr;
  EachSection(node, [&](qvDataSect* c, uint32_t index) { return index == i ? (hit = c, 1) : 0; });
  return hit;
}

// Depth first, and n counts from 1: each match lowers it, and the match that finds it at 1 is the
// hit. A match that is not the hit is still searched inside.
qvDataSect* qvDataSect::qvDataLookupSection(qvIntDataNode& node, const qvString& name, int32_t& n, uint32_t hash) {
  qvDataSect* hit = nullptr;
  EachSection(node, [&](qvDataSect* c, uint32_t) {
    if (c->CheckName(name, hash) && n-- == 1) return hit = c, 1;
    // The nested search gets a copy, so matches inside one child do not lower the count for the
    // siblings after it.
    int32_t inner = n;
    hit = qvDataLookupSection(*c, name, inner, hash);
    return hit ? 1 : 0;
  });
  return hit;
}

qvDataNode* qvDataSect::qvDataLookupNode(const qvIntDataNode& node, uint32_t id) {
  const qvDataNodeList& list = node.Children();
  for (uint32_t i = 0; i < list.Count(); ++i) {
    qvDataNode* c = list[i];
    if (c->Id() == id) return c;
    // The child's own id is tested before its contents, and only sections are descended into.
    if (IsSection(c))
      if (qvDataNode* found = qvDataLookupNode(*static_cast<qvDataSect*>(c), id)) return found;
  }
  return nullptr;
}

qvDataSect* qvDataSect::LookupSubSection(const qvString& name, int32_t n, uint32_t hash) {
  // A hash of 0 means the caller has none. It is computed once here and passed down the whole
  // recursion.
  if (hash == 0) hash = HashName(name);
  return qvDataLookupSection(*this, name, n, hash);
}

uint32_t qvDataSect::NumberOfSubSections() { return qvDataSectionCount(*this); }

uint32_t qvDataSect::NumberOfFields() const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < Children().Count(); ++i) n += Children()[i]->IsField() ? 1 : 0;
  return n;
}

int32_t qvDataSect::NodeIndex(qvDataNode* node) const {
  for (uint32_t i = 0; i < Children().Count(); ++i)
    if (Children()[i] == node) return static_cast<int32_t>(i);
  return -1;
}

// i is lowered only at a section, because the type test comes first; other children do not shift
// the position.
qvDataSect* qvDataSect::SectionAt(uint32_t i) const {
  for (uint32_t k = 0; k < Children().Count(); ++k)
    if (IsSection(Children()[k]) && i-- == 0) return static_cast<qvDataSect*>(Children()[k]);
  return nullptr;
}

qvDataFieldNode* qvDataSect::FieldAt(uint32_t i) const {
  for (uint32_t k = 0; k < Children().Count(); ++k)
    if (Children()[k]->IsField() && i-- == 0) return static_cast<qvDataFieldNode*>(Children()[k]);
  return nullptr;
}

int32_t qvDataSect::FieldIndex(qvDataFieldNode* f) const {
  int32_t before = 0;
  for (uint32_t k = 0; k < Children().Count(); ++k) {
    if (Children()[k] == f) return before;
    before += Children()[k]->IsField() ? 1 : 0;
  }
  return -1;
}

// The result counts from 1, while FindField takes a number that counts from 0.
uint32_t qvDataSect::FieldOccurrence(qvDataFieldNode* f) const {
  uint32_t count = 0;
  for (uint32_t k = 0; k < Children().Count(); ++k) {
    qvDataNode* c = Children()[k];
    if (c->IsField() && c->Name() == f->Name()) ++count;
    if (c == f) return count;
  }
  return 0;
}

qvDataFieldNode* qvDataSect::FindField(const qvString& name, uint32_t n) const {
  uint32_t matches = 0;
  qvDataFieldNode* only = nullptr;
  for (uint32_t k = 0; k < Children().Count(); ++k) {
    if (!Children()[k]->IsField()) continue;
    auto* f = static_cast<qvDataFieldNode*>(Children()[k]);
    if (f->FieldName() != name) continue;
    if (matches == n) return f;
    only = f;
    ++matches;
  }
  // As in qvDataFindSection, a single field of that name answers any n.
  return matches == 1 ? only : nullptr;
}
