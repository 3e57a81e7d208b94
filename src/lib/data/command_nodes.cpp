// The small command nodes: page markers, prefix, reformat, comment, fax and unknown
// commands (layouts in command_nodes.h).
#include "lib/data/command_nodes.h"
#include "lib/data/data_stream.h"
#include "lib/data/data_words.h"
#include "lib/data/xml_value_code.h"
#include "lib/data/html.h"
#include "lib/platform/stream_file.h"

namespace {

int LikeImplicit(qvDataFileType type) {
  return type == kDataFileImplicit || type == kDataFileGroups || type == kDataFileLikeImplicit;
}

}  // namespace

void qvDataPage::Output(qvDataStreamFile& stream, qvDataFileType type) const {
  if (!LikeImplicit(type) || !Parent() || Parent()->Children().First() == this) return;
  stream.WriteCommandName(qvDataWords::Page());
  stream.WriteNL(qvString(u" ") + Name());
}

void qvDataPage::AddTokens(qvPtrArray<qvHTMLToken*>& tokens) {
  auto* pi = new qvHTMLToken();
  pi->SetType(5);
  pi->SetTagName(qvString(u"vorlane"));
  pi->SetPI(Name().IsEmpty() ? qvString(u"^Dat ^page") : qvString(u"^Dat ^page ") + Name());
  pi->SetTerminated(1);
  tokens.Append(pi);
}

void qvDataPrefix::Output(qvDataStreamFile& stream, qvDataFileType) const {
  stream.WriteCommandName(qvDataWords::Prefix() + qvString(u" "));
  stream.Prefix(prefix_);
  const char16_t c[2] = {prefix_ ? prefix_ : u' ', 0};
  stream.WriteNL(qvString(c));
}

qvDataNode* qvDataReformat::CmdReformat(qvDataStreamFile& stream, const qvString&) {
  qvString option;
  stream.Read(option);
  return new qvDataReformat(option);
}

void qvDataReformat::OutputToFile(qvDataStreamFile& stream, qvDataFileType type) const {
  if (!LikeImplicit(type)) return;
  stream.WriteCommandName(qvDataWords::Reformat());
  stream.WriteNL(qvString(u" ") + (option_.IsEmpty() ? qvDataWords::DefaultReformat() : option_));
}

void qvDataReformat::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  f->WriteNum(uint32_t{1});
  f->EndSerialize();
}

void qvDataReformat::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  uint32_t version = 0;
  f->ReadNum(&version);
  f->EndDeserialize();
}

qvDataComment::qvDataComment(const qvRegObj&) { qvObj::Register(this); }

qvDataNode* qvDataComment::CmdComment(qvDataStreamFile& stream, const qvString&) {
  qvString text;
  stream.ReadToNextCommand(text, 0);
  return new qvDataComment(text);
}

void qvDataComment::Output(qvDataStreamFile& stream, qvDataFileType) const { WriteCommand(stream, text_); }

void qvDataComment::WriteCommand(qvDataStreamFile& stream, const qvString& text) {
  stream.WriteCommandName(qvDataWords::Comment() + qvString(u" "));
  // The reader takes nothing from a command line whose rest is white space, so a text
  // whose first line is white space starts on the line below: written on the command line,
  // that first line would be lost, one more at every save.
  uint32_t firstEnd = 0;
  while (firstEnd < text.Length() && text[firstEnd] != u'\n') ++firstEnd;
  bool whiteFirst = !text.IsEmpty();
  for (uint32_t i = 0; whiteFirst && i < firstEnd; ++i)
    whiteFirst = text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r';
  if (whiteFirst) stream.WriteNL(qvString(u""));
  stream.WriteNL(text);
}

void qvDataComment::AddTokens(qvPtrArray<qvHTMLToken*>& tokens) {
  // No two hyphens in a row inside a comment, and no character XML cannot carry.
  qvString t = qvDataXmlCarried(text_);
  const qvString two(u"--");
  uint32_t at = 0;
  while (t.FindCase(two, at, 0)) t.Swallow(at, 1);
  auto* token = new qvHTMLToken();
  token->SetType(1);
  token->SetText(qvString(u"<!--") + t + qvString(u"-->"));
  tokens.Append(token);
}

qvDataNode* qvDataFax::CmdFax(qvDataStreamFile& stream, const qvString&) {
  auto* fax = new qvDataFax();
  stream.Read(fax->details_);
  return fax;
}

void qvDataFax::Output(qvDataStreamFile& stream, qvDataFileType) const {
  stream.WriteCommandName(qvDataWords::Fax());
  stream.WriteNL(qvString(u" ") + details_);
}

// The node base's record comes first, and is read back first.
void qvDataFax::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  qvDataNode::Serialize(f, flags & ~1ul);
  StringFileSave(details_, f, 0);
  f->EndSerialize();
}

void qvDataFax::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  qvDataNode::Deserialize(f);
  StringFileRead(details_, f);
  f->EndDeserialize();
}

qvDataUnknownCmd::qvDataUnknownCmd(const qvRegObj&) { qvObj::Register(this); }

qvDataUnknownCmd::qvDataUnknownCmd(qvIntDataNode*, qvDataStreamFile& stream, const qvString& word) : word_(word) {
  stream.Read(rest_);
  stream.ReadToNextCommand(lines_, 0);
}

void qvDataUnknownCmd::Output(qvDataStreamFile& stream, qvDataFileType) const {
  // A line of the prefix alone would end the parse of what is written: an unknown command
  // without a word (the end of the data) writes nothing.
  if (word_.IsEmpty()) return;
  stream.WriteCommandName(word_);
  if (!rest_.IsEmpty()) stream.WriteString(qvString(u" "));
  stream.WriteNL(rest_);
  if (!lines_.IsEmpty()) stream.WriteNL(lines_);
}

void qvDataUnknownCmd::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  qvDataNode::Serialize(f, flags & ~1ul);
  StringFileSave(word_, f, 0);
  StringFileSave(rest_, f, 0);
  StringFileSave(lines_, f, 0);
  f->EndSerialize();
}

void qvDataUnknownCmd::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  qvDataNode::Deserialize(f);
  StringFileRead(word_, f);
  StringFileRead(rest_, f);
  StringFileRead(lines_, f);
  f->EndDeserialize();
}
