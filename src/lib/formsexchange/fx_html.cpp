// The HTML page of a form: the data string put into a template, or the data merged into
// the form's controls.
#include "lib/formsexchange/fx_html.h"

#include "lib/core/charconv.h"
#include "lib/data/data_words.h"
#include "lib/data/html.h"
#include "lib/platform/security.h"
#include "lib/platform/stream_file.h"

namespace {

// ReadDataFile both writes the opening commands with this prefix and searches for it to split
// them, so the two uses must agree.
const char16_t kPrefix = u'^';

// Cuts trailing CR, LF and the two-character "\n" that type 5 writes for a line end.
void CutLineEnds(qvString& s) {
  // Repeats because the kinds of line end can be mixed: a text that ends in the written "\n"
  // followed by CR and LF loses LF, then CR, then the two characters.
  for (;;) {
    const uint32_t n = s.Length();
    if (n && (s[n - 1] == u'\r' || s[n - 1] == u'\n')) {
      s.Truncate(n - 1);
    } else if (n >= 2 && s[n - 2] == u'\\' && s[n - 1] == u'n') {
      s.Truncate(n - 2);
    } else {
      return;
    }
  }
}

// A node written as type 5 text, its trailing line ends cut.
qvString NodeText(const qvDataNode* node) {
  qvString text(u"");
  qvDataString out(kPrefix, &text);
  node->Output(out, kDataFileLikeImplicit);
  CutLineEnds(text);
  return text;
}

void AddPair(qvStorage<qvNameValue>& pairs, const qvString& name, const qvString& value) {
  pairs.Append(qvNameValue{name, value});
}

void AddParm(qvStorage<qvNameValue>& pairs, const qvString& text) {
  if (!text.IsEmpty()) AddPair(pairs, qvString(u"QVWF_PARM"), text);
}

qvString Markup(const qvString& s) { return qvHTMLString(s).ToHTML(1, 0); }

}  // namespace

qvFxHTML::qvFxHTML(const qvString& html, qvFileId dataFile, const qvString& codeBase, const qvString& formName)
    : template_(html), codeBase_(codeBase), formName_(formName), dataFile_(dataFile) {}

qvFxHTML::qvFxHTML(const qvString& html, qvDataFile* dataFile, const qvString& codeBase, const qvString& formName)
    : template_(html), codeBase_(codeBase), formName_(formName), data_(dataFile) {
  if (data_) dataFile_ = qvFileId(data_->FileName());
}

// No template text is stored here, since MergeHTML has the parser read it from the stream.
qvFxHTML::qvFxHTML(qvDataFile* dataFile, qvStreamFile* templateStream, const qvString& url, const qvString& formName,
                   const qvString& codeBaseInsert)
    : formName_(formName), url_(url), codeBaseInsert_(codeBaseInsert), data_(dataFile),
      templateStream_(templateStream) {
  if (data_) dataFile_ = qvFileId(data_->FileName());
}

qvFxHTML::qvFxHTML(const qvFxHTML& o) { CopyFrom(o); }

qvFxHTML& qvFxHTML::operator=(const qvFxHTML& o) {
  if (this != &o) {
    if (owned_) delete data_;
    CopyFrom(o);
  }
  return *this;
}

qvFxHTML::~qvFxHTML() {
  if (owned_) delete data_;
}

void qvFxHTML::CopyFrom(const qvFxHTML& o) {
  template_ = o.template_;
  codeBase_ = o.codeBase_;
  formName_ = o.formName_;
  dataString_ = o.dataString_;
  url_ = o.url_;
  codeBaseInsert_ = o.codeBaseInsert_;
  dataFile_ = o.dataFile_;
  data_ = o.data_;
  // If the original opened the data file itself, the copy's pointer is good only while the
  // original keeps that file. A copy taken before the data was opened has a null pointer and opens
  // the file for itself.
  owned_ = 0;
  templateStream_ = o.templateStream_;
  parser_.reset();
}

void qvFxHTML::DataFile(const qvFileId& f) {
  if (owned_) delete data_;
  data_ = nullptr;
  owned_ = 0;
  dataFile_ = f;
}

// Opens the file at first use and owns what it opened. A data file passed to a constructor is
// already set, so it is used as it is and owned_ stays 0.
void qvFxHTML::OpenData() {
  if (data_) return;
  data_ = new qvDataFile(dataFile_, nullptr);
  owned_ = 1;
}

// The parser decides between the two ways: a template with embedded data gets the whole file as
// one string through SubstHTML, and any other gets name and value pairs merged into its controls.
int qvFxHTML::GenerateHTML(qvString& out, qvLookupMap<qvString, qvString>* embedded, qvHTMLChoices* choices) {
  OpenData();
  qvDataSet* set = data_->DataSet();
  // Replaced before either way reads the set. With a data file passed in by the caller, this
  // changes the caller's own tree.
  set->SymbolSet(new qvDataSymbolSet());
  parser_ = std::make_unique<qvHTMLParse>(template_);
  if (!parser_->Tokenize()) return 0;
  if (parser_->HasEmbeddedData(formName_, embedded)) {
    dataString_ = qvString(u"");
    qvDataString stream(data_->ReadCmdPrefixChar(), &dataString_);
    qvSecurityContext plain;
    data_->SaveAs(stream, plain, kDataFileLikeImplicit);
    SubstHTML(out);
    return 1;
  }
  qvStorage<qvNameValue> pairs;
  ReadDataFile(set, pairs);
  parser_->AddCodeBase(codeBaseInsert_);
  // When MergeData fails, out is left holding the unmerged template and the answer is 0, so
  // callers go by the return value.
  out = template_;
  if (!parser_->MergeData(pairs, choices)) return 0;
  out = *parser_;
  return 1;
}

char* qvFxHTML::MergeHTML() {
  OpenData();
  // The template is read before the data is prepared because its code page is needed twice: for
  // the symbol set of the data and for converting the finished page.
  parser_ = std::make_unique<qvHTMLParse>();
  if (!templateStream_ || !parser_->ReadFile(*templateStream_) || !parser_->Tokenize()) return nullptr;
  qvDataSet* set = data_->DataSet();
  qvHTMLChoices choices;
  int haveChoices = 0;
  if (qvDataFieldNode* choice = set->LookupField(qvString(u"QVWF_CHOICE"), 1)) {
    qvStorage<qvString> list;
    const qvString value = choice->FieldData();
    qvString token;
    uint32_t pos = 0;
    // Counts the starred choices placed so far, which keeps them in their own order ahead of the
    // rest: "a,*b,*c" gives b, c, a.
    uint32_t front = 0;
    while (value.GetToken(qvString(u","), token, pos)) {
      if (!token.IsEmpty() && token[0] == u'*')
        list.InsertAt(front++, token.Substring(1, token.Length() - 1));
      else
        list.Append(token);
    }
    choices.Insert(qvString(u"QVWF_ACTION"), list);
    haveChoices = 1;
  }
  set->SymbolSet(new qvDataSymbolSet(parser_->CodePage()));
  qvStorage<qvNameValue> pairs;
  ReadDataFile(set, pairs);
  parser_->SetURL(url_);
  parser_->AddCodeBase(codeBaseInsert_);
  // The parser chooses the form by its name.
  parser_->HasEmbeddedData(formName_, nullptr);
  if (!parser_->MergeData(pairs, haveChoices ? &choices : nullptr)) return nullptr;
  const std::unique_ptr<qvCharConverter> conv(qvCharConverter::Default()->Clone(parser_->CodePage()));
  return parser_->GetAllocdChar(conv.get());
}

void qvFxHTML::SubstHTML(qvString& out) const {
  out = template_;
  ReplaceMeta(qvString(u"%FormName%"), formName_, out);
  ReplaceMeta(qvString(u"%CodeBase%"), codeBase_, out);
  // The data string goes in last, so a "%FormName%" or "%CodeBase%" that occurs inside the data is
  // not replaced.
  ReplaceMeta(qvString(u"%DataString%"), qvString(u"\n") + dataString_, out);
}

int qvFxHTML::ReplaceMeta(const qvString& meta, const qvString& value, qvString& text) {
  if (meta.IsEmpty()) return 0;
  int replaced = 0;
  uint32_t at = 0, from = 0;
  while (text.FindNoCase(meta, at, from)) {
    text.Replace(value, at, meta.Length());
    // The search goes on behind the inserted value, so a value that contains the marker is not
    // expanded again and the loop ends. A 10-character marker at 20 replaced by 4 characters
    // continues at 24.
    from = at + value.Length();
    replaced = 1;
  }
  return replaced;
}

// The opening commands come first in pairs, then the nodes of the set in the order of the walk.
void qvFxHTML::ReadDataFile(qvDataSet* set, qvStorage<qvNameValue>& pairs) const {
  qvString head(u"");
  {
    qvDataString out(kPrefix, &head);
    set->OutputStartOfCommand(out, kDataFileLikeImplicit);
  }
  // Each command runs from a "^" to the next written line end ("\n").
  uint32_t pos = 0;
  // For the head "^form a\n^x b\n" with written line ends, the first command is characters 0 to 6,
  // its line end is at 7, and the next search starts at 9. The form command is dropped and "^x b"
  // becomes a QVWF_PARM pair.
  while (pos < head.Length()) {
    uint32_t start = 0;
    // Text in front of a prefix is skipped, and the scan stops when no further prefix is found.
    if (!head.CharInString(kPrefix, start, pos)) break;
    uint32_t end = 0;
    const int found = head.FindCase(qvString(u"\\n"), end, start);
    qvString command = head.Substring(start, (found ? end : head.Length()) - start);
    // Steps over both characters of the written line end. A last command without one runs to the
    // end of head and finishes the loop.
    pos = found ? end + 2 : head.Length();
    CutLineEnds(command);
    if (!QvFxHtmlIsForm(command)) AddParm(pairs, command);
  }
  qvDataNodeIter walk(set);
  for (qvDataNode* node = walk.First(); node; node = walk.Next()) {
    switch (node->Type()) {
      case qvDataType::kTrans: GetTransaction(static_cast<qvDataTrans*>(node), pairs); break;
      case qvDataType::kSymbolSet:
      case qvDataType::kForm: break;
      // The job card writes nothing of its own in type 5 (the set writes it at the head of
      // type 4 only): it reaches the page as its command.
      case qvDataType::kJobCard:
        AddParm(pairs, qvString(u"^") + qvDataWords::Job() + qvString(u" ") +
                           static_cast<const qvDataJobCardNode*>(node)->Data());
        break;
      default: AddParm(pairs, NodeText(node)); break;
    }
  }
}

void qvFxHTML::GetTransaction(qvDataTrans* trans, qvStorage<qvNameValue>& pairs) const {
  qvDataNodeIter walk(trans);
  for (qvDataNode* node = walk.First(); node; node = walk.Next()) {
    if (node->Type() == qvDataType::kSect) {
      GetSection(static_cast<qvDataSect*>(node), pairs);
    } else if (node->Type() == qvDataType::kGlobal) {
      const auto* global = static_cast<const qvDataFieldNode*>(node);
      // A global belongs to no section, so it travels as a whole command, with its name on the
      // first line and its value after a real line feed.
      AddParm(pairs, Markup(qvString(u"^global ") + global->OriginalFieldName() + qvString(u"\n") + global->FieldData()));
    } else {
      AddParm(pairs, NodeText(node));
    }
  }
}

// Fields are passed under their original names and everything else as QVWF_PARM. A field that
// occurs twice gives two pairs, in the order of the walk.
void qvFxHTML::GetSection(qvDataSect* sect, qvStorage<qvNameValue>& pairs) const {
  qvDataNodeIter walk(sect);
  for (qvDataNode* node = walk.First(); node; node = walk.Next()) {
    if (!node->IsField()) {
      AddParm(pairs, NodeText(node));
      continue;
    }
    const auto* field = static_cast<const qvDataFieldNode*>(node);
    uint32_t at = 0;
    const qvString& comment = field->Comment();
    if (comment.IsEmpty() || !comment.FindCase(qvString(u"!Signature!"), at)) {
      AddPair(pairs, field->OriginalFieldName(), Markup(field->FieldData()));
      continue;
    }
    // The field's value lines with its comment command after them.
    qvString text = NodeText(node);
    // The comment is cut from the written text because it is added again below, made from the
    // node's own comment and turned into markup.
    if (text.FindCase(qvString(u"^comment"), at)) text.Truncate(at);
    // Drops the first line, which names the field, and keeps the value lines. A real line feed is
    // looked for first, then the written "\n": "^field s\nAB\n" with written line ends is cut
    // after position 9, leaving "AB\n", so the comment command starts on a line of its own.
    uint32_t lf = 0;
    if (text.CharInString(u'\n', lf, 0))
      text = text.Substring(lf + 1, text.Length() - lf - 1);
    else if (text.FindCase(qvString(u"\\n"), lf))
      text = text.Substring(lf + 2, text.Length() - lf - 2);
    AddPair(pairs, field->OriginalFieldName(), text + Markup(qvString(u"^comment ") + comment));
  }
}
