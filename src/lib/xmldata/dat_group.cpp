/*
 * Writes a record or a group by letting its owned children write themselves, each through
 * outputChild, which hands down the reader rules, the shared line buffer and the depth. A record
 * lends its own buffer to the whole tree for one output call when it was given none and the stream
 * allows joining. A group adds to whatever it was handed. Names and prefixes are checked before
 * the lines that carry them are written.
 */
#include "lib/xmldata/dat_group.h"

#include "lib/forms/kivo.h"
#include "lib/xmldata/dat_words.h"

namespace {

bool IsValueWriter(const qvDatObject& o) { return o.kind() == qvDatObject::kValueWriter; }
bool IsGroupWriter(const qvDatObject& o) { return o.kind() == qvDatObject::kGroupWriter; }

}  // namespace

void qvDatTrans::output(qvStreamFile& out) {
  // The record's lines go to the stream together where that gives the same bytes; those
  // put together before a failure are written all the same.
  if (keepsLines() || !joinsLines(out)) {
    outputRecord(out);
    return;
  }
  recordLines_.clear();
  recordLines_.reserve(kRecordLines);
  keepLinesIn(&recordLines_);
  try {
    outputRecord(out);
  } catch (...) {
    // Detach before writing: with the pointer left set, the next output would take the buffer for
    // a parent's and never write it to the stream.
    keepLinesIn(nullptr);
    try {
      writeLines(recordLines_, out);
    } catch (...) {  // the record's own failure is the one to report
    }
    throw;
  }
  keepLinesIn(nullptr);
  writeLines(recordLines_, out);
}

void qvDatTrans::outputRecord(qvStreamFile& out) {
  if (!newCopyOf_.IsEmpty()) {
    checkText(newCopyOf_, newCopyOf_, out);
    command(u'^', Kivo::formTag(), newCopyOf_, out);
  }
  // Two passes keep the order within each kind; a child of kOtherWriter falls in neither and is
  // not written.
  for (auto& child : children_)
    if (IsValueWriter(*child)) outputChild(*child, out);
  for (auto& child : children_)
    if (IsGroupWriter(*child)) outputChild(*child, out);
}

qvDatGroup::qvDatGroup(const qvString& name, const qvString& startPrefix, const qvString& endPrefix,
                       int useDataGroup, int documentOrder, int isForm, int useEndGroup)
    : name_(name),
      useDataGroup_(useDataGroup),
      documentOrder_(documentOrder),
      isForm_(isForm),
      useEndGroup_(useEndGroup),
      startPrefix_(startPrefix),
      endPrefix_(endPrefix) {}

const qvString& qvDatGroup::className() const { return Kivo::dataGroup(); }

void qvDatGroup::output(qvStreamFile& out) {
  const char16_t caret = u'^';
  // The lines this group writes carry its name and its prefixes.
  checkText(startPrefix_ + name_, name_, out);
  // The name passed its check together with the start prefix, so just the end prefix is left.
  if (useEndGroup_) checkText(endPrefix_, name_, out);
  if (isForm_)
    command(caret, Kivo::formTag(), name_, out);
  else if (!useDataGroup_)
    command(caret, qvDatWords::group(), startPrefix_ + name_, out);
  else
    command(caret, qvDatWords::dataGroupBegin(), name_, out);

  // Names are kept until the nested groups are written too, so a global stays defined for them.
  std::vector<qvString> globals;
  for (auto& child : children_) {
    if (IsValueWriter(*child)) {
      outputChild(*child, out);
      if (child->isGlobal()) {
        qvString n;
        child->name(n);
        globals.push_back(n);
      }
    } else if (documentOrder_) {
      outputChild(*child, out);
    }
  }
  if (!documentOrder_)
    for (auto& child : children_)
      if (IsGroupWriter(*child)) outputChild(*child, out);

  for (const qvString& g : globals) command(caret, qvDatWords::undefine(), qvString(u"global:") + g, out);
  if (useDataGroup_) command(caret, qvDatWords::dataGroupEnd(), name_, out);
  if (useEndGroup_) command(caret, qvDatWords::group(), endPrefix_ + name_, out);
}
