// Field nodes: reading a field's group of command lines, its names, flags and output.
#include "lib/data/data_field.h"

#include <memory>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/data/command_nodes.h"
#include "lib/data/data_file.h"
#include "lib/data/data_ids.h"
#include "lib/data/data_registry.h"
#include "lib/data/data_stream.h"
#include "lib/data/data_trans.h"
#include "lib/data/data_words.h"
#include "lib/data/xml_value_code.h"
#include "lib/data/field_names.h"
#include "lib/data/html.h"
#include "lib/data/prefix_switch.h"

// Turns a field's group of command lines into a node and writes it back. CmdField takes the name,
// the value lines, then either one foreign node or comment and graph lines, then the flag lines;
// Output keeps that order and leaves parts out by output type. The node stores one name and can
// give back the one read: original_ and originalHash_ are caches filled on demand, and a change of
// name has to empty them. A field owns its foreign node. A global is a field that moves itself up
// to its record in PostProcess.
qvDataFieldNode::qvDataFieldNode(const qvRegObj&) { qvObj::Register(this); }

qvDataFieldNode::qvDataFieldNode(const qvDataFieldNode& o) : qvDataNode() { CopyFrom(o); }

qvDataFieldNode& qvDataFieldNode::operator=(const qvDataFieldNode& o) {
  if (this != &o) CopyFrom(o);
  return *this;
}

qvDataFieldNode::~qvDataFieldNode() { delete foreign_; }

void qvDataFieldNode::CopyFrom(const qvDataFieldNode& o) {
  qvDataNode::operator=(o);
  value_ = o.value_;
  protect_ = o.protect_;
  protectSet_ = o.protectSet_;
  invisible_ = o.invisible_;
  invisibleSet_ = o.invisibleSet_;
  calcOverride_ = o.calcOverride_;
  calcOverridden_ = o.calcOverridden_;
  mandatory_ = o.mandatory_;
  mandOverride_ = o.mandOverride_;
  mandOverridden_ = o.mandOverridden_;
  validOverride_ = o.validOverride_;
  validOverridden_ = o.validOverridden_;
  modify_ = o.modify_;
  fontChanges_ = o.fontChanges_;
  temporary_ = o.temporary_;
  defCalc_ = o.defCalc_;
  lock_ = o.lock_;
  kind_ = o.kind_;
  nameModified_ = o.nameModified_;
  xmlAttribute_ = o.xmlAttribute_;
  // A copy starts without a comment and with empty name caches; the name read is carried over
  // below, so OriginalFieldName still gives the source's original.
  comment_ = qvString(u"");
  original_ = qvString(u"");
  originalHash_ = 0;
  readName_ = o.readName_;
  // Cloned, since each field deletes its own foreign node; null clears the target's.
  FieldForeignNode(o.foreign_ ? o.foreign_->Clone() : nullptr);
}

void qvDataFieldNode::FieldForeignNode(qvDataNode* node) {
  // Setting the same node again must not delete it.
  if (node == foreign_) return;
  delete foreign_;
  foreign_ = node;
}

// Overridden implies override, and the setter pairs keep it so from both sides: clearing the
// override clears overridden, and setting overridden sets the override. After
// FieldCalcOverridden(1), FieldCalcOverride(0) leaves both 0.
void qvDataFieldNode::FieldCalcOverride(int v) {
  calcOverride_ = v;
  if (!v) calcOverridden_ = 0;
}
void qvDataFieldNode::FieldCalcOverridden(int v) {
  calcOverridden_ = v;
  if (v) calcOverride_ = 1;
}
void qvDataFieldNode::FieldMandatory(int v) {
  mandatory_ = v;
  if (v) mandOverride_ = mandOverridden_ = 0;
}
void qvDataFieldNode::FieldMandOverride(int v) {
  mandOverride_ = v;
  if (!v) mandOverridden_ = 0;
}
void qvDataFieldNode::FieldMandOverridden(int v) {
  mandOverridden_ = v;
  if (v) mandOverride_ = 1;
}
void qvDataFieldNode::FieldValidOverride(int v) {
  validOverride_ = v;
  if (!v) validOverridden_ = 0;
}
void qvDataFieldNode::FieldValidOverridden(int v) {
  validOverridden_ = v;
  if (v) validOverride_ = 1;
}

const qvString& qvDataFieldNode::FieldName() const {
  return qvDataFile::UseOriginalNames() ? OriginalFieldName() : Name();
}

void qvDataFieldNode::FieldName(const qvString& name) {
  Name(name);
  original_ = qvString(u"");
  originalHash_ = 0;
  // A name set by the program has no read form. nameModified_ stays, so while it is set the
  // original is worked out from the new name.
  readName_ = qvString(u"");
}

void qvDataFieldNode::NameAsRead(const qvString& asRead) {
  qvString stored = asRead;
  if (!qvDataFile::UseOriginalNames()) QvDataLegalFieldName(stored);
  Name(stored);
  if (!original_.IsEmpty()) original_ = qvString(u"");
  originalHash_ = 0;
  // Records whether legalizing changed the name; only then is the read form kept, otherwise Name()
  // already serves as the original.
  nameModified_ = stored.CompareCase(asRead) != 0;
  readName_ = nameModified_ ? asRead : qvString(u"");
}

const qvString& qvDataFieldNode::OriginalFieldName() const {
  if (!original_.IsEmpty()) return original_;
  // Sources in order: the stored name if unchanged, the exact name read, and last a name computed
  // back from the stored one. An empty original_ means not worked out yet.
  if (!nameModified_) original_ = Name();
  else if (!readName_.IsEmpty()) original_ = readName_;
  else original_ = QvDataOriginalFieldName(Name());
  return original_;
}

void qvDataFieldNode::FieldNameModified(int v) {
  if (v == nameModified_) return;
  original_ = qvString(u"");
  originalHash_ = 0;
  nameModified_ = v;
}

void qvDataFieldNode::FieldData(const qvString& v) {
  value_ = v;
  if (kind_ == 5) comment_ = qvString(u"");
}

qvDataFieldNode* qvDataFieldNode::lookupField(const qvString& name, uint32_t hash, int32_t& n) {
  if (originalHash_ == 0) originalHash_ = HashName(OriginalFieldName());
  // The hash may match the stored or the original name; only then are the names compared. n drops
  // only on a full match: called with n = 2, the first matching field makes it 1 and returns null,
  // the second makes it 0 and is returned.
  if ((hash == HashValue() || hash == originalHash_) && name == FieldName() && --n == 0) return this;
  return nullptr;
}

qvDataNode* qvDataFieldNode::CmdField(qvDataStreamFile& stream, const qvString&) {
  qvString asRead;
  stream.Read(asRead);
  asRead.Trim();
  asRead.TrimStart();

  qvString value;
  stream.ReadToNextCommand(value, 0);
  // Turns the run of characters with code 1 at the end into blanks and stops at the first other
  // character; one further in stays.
  for (uint32_t i = value.Length(); i-- > 0 && value[i] == 1;) value.Char(u' ', i);

  auto* field = new qvDataFieldNode();
  std::unique_ptr<qvDataFieldNode> hold(field);
  field->qvDataObj::DataApplication(stream.DataApplication());
  qvString comment(u"");
  qvDataNode* foreign = nullptr;
  qvString word = stream.ReadNextCmd();
  qvDataFactory ole = nullptr;
  if (word == qvDataWords::OleEmbedded() || word == qvDataWords::OleLinked())
    ole = stream.Registry()->LookupDataCommand(word);
  if (ole) {
    // An OLE object takes the place of comment and graph lines: after it only flag lines are
    // looked for.
    foreign = ole(stream, word);
    word = stream.ReadNextCmd();
  } else {
    while (!word.IsEmpty() && (word == qvDataWords::Comment() || word == qvDataWords::Graph())) {
      qvString text;
      stream.ReadToNextCommand(text, 0);
      if (word == qvDataWords::Graph()) {
        const char16_t prefix[2] = {stream.Prefix(), 0};
        // The command is put back in front of its text, replacing the value lines; Output
        // recognizes a graph by this start. With prefix 0 the array is an empty string.
        value = qvString(prefix) + qvDataWords::Graph() + qvString(u" ") + text;
      } else {
        comment = text;
        qvString first;
        uint32_t pos = 0;
        text.GetToken(qvString(u" "), first, pos);
        if (!first.IsEmpty() && first == qvDataWords::Kind5Token()) {
          field->FieldFldType(5);
          value += qvDataWords::Kind5Separator();
          value += qvDataWords::Kind5Marker();
          value += text.Substring(pos + 1, UINT32_MAX);
        }
      }
      word = stream.ReadNextCmd();
    }
  }
  // Every flag line that follows the field holds flags of that field: their tokens are
  // taken together, as from one line (which is what the field writes back).
  qvString flags(u"");
  while (!word.IsEmpty() && word == qvDataWords::Flags()) {
    qvString line;
    stream.ReadToNextCommand(line, 0);
    flags += u' ';
    flags += line;
    word = stream.ReadNextCmd();
  }
  // The word that ended the loops belongs to the next command, so it goes back to the stream.
  stream.UnReadCmd();

  field->NameAsRead(asRead);
  field->value_ = value;
  field->comment_ = comment;
  field->FieldForeignNode(foreign);
  field->fontChanges_ = stream.InlineOn();
  field->ApplyFlagTokens(flags);
  return hold.release();
}

qvDataNode* qvDataFieldNode::CmdStrayFlags(qvDataStreamFile& stream, const qvString& word) {
  qvString line;
  stream.ReadToNextCommand(line, 0);
  line.Trim();
  line.TrimStart();
  QvExThrow(qvFormat(qvDataMsg::kStrayFlags) << word << line);
}

qvDataNode* qvDataFieldNode::CmdInline(qvDataStreamFile& stream, const qvString&) {
  qvString word = stream.ReadString();
  word.Trim();
  word.TrimStart();
  // Anything but exactly "on" switches it off. No node results; the state stays in the stream, and
  // CmdField copies it into the fields it reads.
  stream.InlineOn(word == qvString(u"on") ? 1 : 0);
  return nullptr;
}

qvDataNode* qvDataFieldNode::CmdGlobal(qvDataStreamFile& stream, const qvString&) {
  qvString name;
  stream.Read(name);
  qvString value;
  stream.ReadToNextCommand(value, 0);
  auto* global = new qvDataGlobal();
  global->FieldName(name);
  global->FieldData(value);
  global->qvDataObj::DataApplication(stream.DataApplication());
  return global;
}

void qvDataFieldNode::WriteValue(qvDataStreamFile& stream, qvDataFileType type) const {
  // The print agent ends a value at its field character or a form feed, and reads what
  // follows as a record (a command when it begins with the prefix): such a value is refused.
  for (uint32_t i = 0; i < value_.Length(); ++i)
    if (value_[i] == u'`' || value_[i] == u'\f') QvExThrow(qvFormat(qvDataMsg::kValueEndsField) << Name());
  const qvString& separator = qvDataWords::Kind5Separator();
  uint32_t at = 0;
  const int likeImplicit = type == kDataFileImplicit || type == kDataFileGroups || type == kDataFileLikeImplicit;
  if (kind_ == 5 && likeImplicit && value_.FindCase(separator + qvDataWords::Kind5Marker(), at, 0)) {
    // With | for the separator and M for the marker, A|MB first loses M, then is cut at |: A goes
    // out as the value line and B after the kind 5 token on a comment line, the form CmdField
    // joins again.
    qvString v = value_;
    v.Swallow(at + separator.Length(), qvDataWords::Kind5Marker().Length());
    uint32_t cut = 0;
    v.CharInString(separator.Char(0), cut, 0);
    stream.WriteNL(v.Substring(0, cut));
    v.Swallow(0, cut + 1);
    stream.WriteCommandName(qvDataWords::Comment());
    stream.WriteNL(qvString(u" ") + qvDataWords::Kind5Token() + qvString(u" ") + v);
    return;
  }
  if (!value_.IsEmpty()) stream.WriteNL(value_);
}

void qvDataFieldNode::Output(qvDataStreamFile& stream, qvDataFileType type) const {
  static const qvThreadSafeString userCard(u"QV_USER_CARD");
  if (FieldName() == userCard || temporary_ || kind_ == 4) return;
  const int likeImplicit = type == kDataFileImplicit || type == kDataFileGroups || type == kDataFileLikeImplicit;
  const int inlined = type == kDataFileGroups && fontChanges_ && !value_.IsEmpty();
  if (inlined) {
    stream.WriteCommandName(qvDataWords::Inline());
    stream.WriteNL(qvString(u" on"));
  }
  // A graph's value begins with the graph command it was read from, prefix and all, and
  // is written as that command: its first line needs no switch.
  const qvString& graph = qvDataWords::Graph();
  const uint32_t skip = stream.Prefix() ? 1 : 0;
  const qvString* lines = &value_;
  qvString afterGraph;
  if (value_.Length() >= skip + graph.Length() && (!skip || value_[0] == stream.Prefix()) &&
      value_.Substring(skip, graph.Length()).CompareCase(graph) == 0) {
    // With prefix ^, the value "^graph a", newline, "b" leaves only "b" to be checked; a graph of
    // one line leaves nothing.
    uint32_t end = 0;
    if (value_.CharInString(u'\n', end, 0)) afterGraph = value_.Substring(end + 1, value_.Length() - end - 1);
    lines = &afterGraph;
  }
  // Chosen before the field line is written and undone after the flags, so the whole group has one
  // prefix; the inline on and off lines lie outside it and use the old one.
  const char16_t prefix = qvDataSwitchPrefix(stream, {lines, &comment_});
  stream.WriteCommandLine(qvDataWords::Field(), likeImplicit ? OriginalFieldName() : Name());
  WriteValue(stream, type);
  if (kind_ != 5 && !comment_.IsEmpty()) qvDataComment::WriteCommand(stream, comment_);
  if (foreign_) foreign_->Output(stream, type);
  if (!likeImplicit) {
    const qvString tokens = FlagTokens();
    if (!tokens.IsEmpty()) {
      stream.WriteCommandName(qvDataWords::Flags());
      stream.WriteNL(tokens);
    }
  }
  qvDataSwitchPrefixBack(stream, prefix);
  if (inlined) {
    stream.WriteCommandName(qvDataWords::Inline());
    stream.WriteNL(qvString(u" off"));
  }
}

void qvDataFieldNode::AddTokens(qvPtrArray<qvHTMLToken*>& tokens) {
  auto* start = new qvHTMLToken();
  start->SetType(3);
  // The name as the data had it: read back, it is legalized again as it was then.
  start->SetTagName(OriginalFieldName());
  tokens.Append(start);
  auto* text = new qvHTMLToken();
  text->SetType(2);
  uint32_t at = 0;
  // Tested first: a value holding the markup marker goes out untouched, even if it would also need
  // coding.
  if (value_.FindNoCase(qvDataWords::MarkupMarker(), at, 0)) {
    text->SetText(value_);
  } else if (qvDataXmlNeedsCode(value_)) {
    start->SetAttribute(qvDataXmlCodeAttr(), qvDataXmlCodeName());
    text->SetText(qvDataXmlEncodeValue(value_));
  } else {
    text->SetText(qvHTMLString(value_).ToHTML(1, 0));
  }
  tokens.Append(text);
  if (!comment_.IsEmpty() && kind_ != 5) qvDataComment(qvHTMLString(comment_).ToHTML(1, 0)).AddTokens(tokens);
  auto* end = new qvHTMLToken();
  end->SetType(4);
  end->SetTagName(OriginalFieldName());
  tokens.Append(end);
}

void qvDataGlobal::Output(qvDataStreamFile& stream, qvDataFileType) const {
  const qvString& value = FieldData();
  // Switched before the command name, so the global line already carries the prefix that suits its
  // value.
  const char16_t prefix = qvDataSwitchPrefix(stream, {&value});
  stream.WriteCommandName(qvDataWords::Global());
  stream.WriteNL(qvString(u" ") + FieldName());
  if (!value.IsEmpty()) stream.WriteNL(value);
  qvDataSwitchPrefixBack(stream, prefix);
}

void qvDataGlobal::PostProcess() {
  qvIntDataNode* parent = Parent();
  // Only a global directly inside a section moves; without a record above it, it stays where it
  // is.
  if (!parent || parent->Type() != qvDataType::kSect) return;
  qvIntDataNode* up = parent->Parent();
  while (up && !up->IsTransaction()) up = up->Parent();
  if (!up) return;
  // Unhooked from the section before Append, so that the node does not stand under two parents.
  parent->removeNode(this);
  Parent(nullptr);
  static_cast<qvDataTrans*>(up)->Append(this);
}
