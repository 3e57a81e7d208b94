// The expat callbacks and the block-wise parse.
#include "lib/dom/parse_handler.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "lib/core/charconv.h"
#include "lib/core/encodings.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/dom/document_impl.h"
#include "lib/dom/dom_prefs.h"
#include "lib/dom/local_path.h"
#include "lib/dom/same_text.h"
#include "lib/platform/environment.h"
#include "lib/platform/stream_file.h"

namespace {

constexpr uint32_t kBlock = 4096;
constexpr char kSeparator = '`';

qvString Text(const char* s) {
  if (!s) return qvString();
  return qvString(s, static_cast<uint32_t>(std::strlen(s)), qvDomParseHandler::gpoExpatConverter());
}

qvDomParseHandler* H(void* data) { return static_cast<qvDomParseHandler*>(data); }

// Every callback runs its body here: an error is kept for the parse call to raise.
template <class F>
void Guarded(void* data, F&& body) {
  try {
    body(H(data));
  } catch (...) {
    H(data)->Fail(std::current_exception());
  }
}

void XMLCALL OnStart(void* d, const XML_Char* name, const XML_Char** atts) {
  Guarded(d, [&](qvDomParseHandler* h) { h->StartElement(name, atts); });
}
void XMLCALL OnEnd(void* d, const XML_Char*) {
  Guarded(d, [&](qvDomParseHandler* h) { h->EndElement(); });
}
void XMLCALL OnData(void* d, const XML_Char* s, int len) {
  Guarded(d, [&](qvDomParseHandler* h) { h->Data(s, len); });
}
void XMLCALL OnCDataStart(void* d) { H(d)->SetBinary(); }
void XMLCALL OnCDataEnd(void* d) { H(d)->SetProcessed(); }
void XMLCALL OnPI(void* d, const XML_Char* target, const XML_Char* data) {
  Guarded(d, [&](qvDomParseHandler* h) { h->ProcessingInstruction(target, data); });
}
void XMLCALL OnComment(void* d, const XML_Char* s) {
  Guarded(d, [&](qvDomParseHandler* h) { h->Comment(s); });
}
void XMLCALL OnNsStart(void* d, const XML_Char* prefix, const XML_Char* uri) {
  Guarded(d, [&](qvDomParseHandler* h) { h->StartNameSpace(prefix, uri); });
}
void XMLCALL OnNsEnd(void*, const XML_Char*) {}
// Comments and instructions inside the document type declaration make no nodes.
void XMLCALL OnDoctypeStart(void* d, const XML_Char*, const XML_Char*, const XML_Char*, int) { H(d)->SetInDoctype(1); }
void XMLCALL OnDoctypeEnd(void* d) { H(d)->SetInDoctype(0); }
int XMLCALL OnExternal(XML_Parser p, const XML_Char* context, const XML_Char* base, const XML_Char* systemId,
                       const XML_Char* publicId) {
  auto* h = H(XML_GetUserData(p));
  try {
    return h->ExternalEntity(context, base, systemId, publicId);
  } catch (...) {
    return XML_STATUS_ERROR;
  }
}

// Single-byte encodings expat does not know, through the system's converter.
int XMLCALL OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  try {
    const qvString encoding = Text(name);
    const qvCharConverter* system = qvCharConverter::Default();
    if (system->CodePageName(encoding).IsEmpty()) return XML_STATUS_ERROR;
    std::unique_ptr<qvCharConverter> conv(system->Clone(encoding));
    if (!conv) return XML_STATUS_ERROR;
    // Bytes are read one by one: a code page with lead bytes (Shift-JIS, Big-Five, GB2312)
    // cannot be read so and is an unknown encoding, rather than text turned to garbage.
    for (int b = 0x80; b < 256; ++b)
      if (conv->IsMBLeadByte(static_cast<char>(b))) return XML_STATUS_ERROR;
    info->map[0] = 0;
    for (int b = 1; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      char16_t out[4] = {};
      const uint32_t n = conv->ConvertFromMB(out, 4, &byte, 1);
      // A byte the code page does not define comes back as U+FFFD: it yields nothing.
      info->map[b] = (n == 1 && out[0] != 0 && out[0] != 0xFFFD) ? out[0] : -1;
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
  } catch (...) {
    return XML_STATUS_ERROR;
  }
}

}  // namespace

qvDomParseHandler::qvDomParseHandler(qvNodeImpl* root, qvStreamFile& input, int applyStylesheet, int incremental)
    : root_(root), document_(root->document()) {
  if (incremental) found_ = std::make_unique<Found>();
  if (applyStylesheet) flags_ |= kApplyStylesheet;
  const int32_t maxText = qvEnvironment::DefaultPrefNum(kPrefDomMaxTextBytes, kDomDefaultMaxTextBytes);
  maxText_ = maxText > 0 ? static_cast<std::size_t>(maxText) : 0;
  XML_Parser p = newParser();
  parsers_.push_back(ParserFrame{p, &input, nullptr, qvDomDirectoryOf(qvString())});
}

XML_Parser qvDomParseHandler::newParser() {
  XML_Parser p = XML_ParserCreateNS(nullptr, kSeparator);
  if (!p) throw qvExMemory();
  registerCallbacks(p);
  // Names carry the prefix they were written with (attributes keep theirs).
  XML_SetReturnNSTriplet(p, XML_TRUE);
  // Parameter entities are never read. Entities may not expand the text much: past the
  // threshold a document fails (30308, the amplification error) as soon as its expanded text
  // is more than the factor times its own bytes. Each piece of text becomes a node, so
  // expat's own threshold (8 MiB) would let a few hundred bytes build hundreds of MB.
  // (The setters refuse only parsers of external entities, which share their root's count.)
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetBillionLaughsAttackProtectionMaximumAmplification(p, kMaxAmplification);
  XML_SetBillionLaughsAttackProtectionActivationThreshold(p, kAmplificationThreshold);
  return p;
}

void qvDomParseHandler::registerCallbacks(XML_Parser p) {
  XML_SetUserData(p, this);
  XML_SetElementHandler(p, OnStart, OnEnd);
  XML_SetCdataSectionHandler(p, OnCDataStart, OnCDataEnd);
  XML_SetCharacterDataHandler(p, OnData);
  XML_SetProcessingInstructionHandler(p, OnPI);
  XML_SetCommentHandler(p, OnComment);
  XML_SetNamespaceDeclHandler(p, OnNsStart, OnNsEnd);
  XML_SetDoctypeDeclHandler(p, OnDoctypeStart, OnDoctypeEnd);
  XML_SetExternalEntityRefHandler(p, OnExternal);
  XML_SetUnknownEncodingHandler(p, OnUnknownEncoding, nullptr);
}

qvDomParseHandler::~qvDomParseHandler() {
  while (!parsers_.empty()) CleanupParserFrame();
  if (found_) dropUnanswered();
  while (!elements_.empty()) {
    qvElementImpl* e = elements_.back().element;
    elements_.pop_back();
    e->onStack(0);
    qvNodeImpl::deleteIfDetached(e);
  }
}

void qvDomParseHandler::CleanupParserFrame() {
  XML_ParserFree(parsers_.back().parser);
  parsers_.pop_back();
}

void qvDomParseHandler::setFileBase() {
  ParserFrame& f = parsers_.back();
  f.directory = qvDomDirectoryOf(f.stream->OpenFileName());
  XML_SetBase(f.parser, f.directory.c_str());
}

void qvDomParseHandler::Fail(std::exception_ptr error) {
  if (!error_) error_ = error;
  XML_StopParser(parsers_.back().parser, XML_FALSE);
}

void qvDomParseHandler::raisePending() {
  if (!error_) return;
  std::exception_ptr e = error_;
  error_ = nullptr;
  std::rethrow_exception(e);
}

void qvDomParseHandler::raiseParseError(XML_Parser p, int code) {
  qvFormat f(30308);
  f << qvString(static_cast<uint16_t>(30308 + code)) << code << static_cast<int>(XML_GetCurrentLineNumber(p))
    << static_cast<int>(XML_GetCurrentColumnNumber(p) + 1);
  QvExThrow(f);
}

void qvDomParseHandler::setCallbackState(int state) {
  if (found_->callbackState == 0 && state) dropUnanswered();
  found_->callbackState = state;
}

void qvDomParseHandler::dropUnanswered() {
  // Held ones stand alone when an ancestor went, so each can go on its own turn.
  for (size_t i = found_->read; i < found_->list.size(); ++i) {
    qvElementImpl* e = found_->list[i].first;
    e->found(0);
    qvNodeImpl::deleteIfDetached(e);
  }
  found_->list.clear();
  found_->read = 0;
}

int qvDomParseHandler::Parse() {
  // What the caller reads after the call, or after its error, holds all the text read.
  try {
    const int found = parseBlocks();
    flushText();
    return found;
  } catch (...) {
    try {
      flushText();
    } catch (...) {
      text_.clear();
    }
    throw;
  }
}

int qvDomParseHandler::parseBlocks() {
  ParserFrame& f = parsers_.back();
  if (found_) setCallbackState(1);
  int readAny = 0;
  XML_Status status = XML_STATUS_OK;
  while (status == XML_STATUS_OK && !f.stream->AtEof() && (!found_ || found_->list.empty())) {
    void* buffer = XML_GetBuffer(f.parser, kBlock);
    if (!buffer) throw qvExMemory();
    const uint32_t n = f.stream->Read(buffer, kBlock);
    if (n == 0) break;
    readAny = 1;
    status = XML_ParseBuffer(f.parser, static_cast<int>(n), XML_FALSE);
    raisePending();
  }
  if (found_) found_->callbackState = 0;
  if (status == XML_STATUS_OK && (!found_ || !readAny)) {
    status = XML_ParseBuffer(f.parser, 0, XML_TRUE);
    raisePending();
  }
  if (depthExceeded_) raiseParseError(f.parser, XML_ERROR_ABORTED);
  if (status != XML_STATUS_OK) raiseParseError(f.parser, XML_GetErrorCode(f.parser));
  return found_ && !found_->list.empty();
}

qvElementImpl* qvDomParseHandler::loadToNextElement(unsigned* depth) {
  if (!found_ || found_->read >= found_->list.size()) return nullptr;
  const auto& pair = found_->list[found_->read++];
  if (depth) *depth = pair.second;
  pair.first->found(0);
  return pair.first;
}

qvElementImpl* qvDomParseHandler::loadToNextElementAt(unsigned depth) {
  if (!found_) return nullptr;
  while (found_->read < found_->list.size()) {
    const auto [e, at] = found_->list[found_->read++];
    e->found(0);
    if (at == depth) return e;
    // Removed and released by the caller meanwhile: it goes now, with what nothing holds.
    if (!e->getParentNode()) qvNodeImpl::deleteIfDetached(e);
  }
  return nullptr;
}

// Names come as expat's triplets: "uri`local`prefix" for a prefixed name, "uri`local" in
// a default namespace, "local" in none. (expat refuses a namespace URI that holds the
// separator, so the split is never in doubt.)
void qvDomParseHandler::ChopupName(const char* name, qvString& uri, qvString& localName, qvString& written) const {
  const char* sep = std::strchr(name, kSeparator);
  written = qvString();
  if (!sep) {
    uri = qvString();
    localName = Text(name);
    return;
  }
  uri = qvString(name, static_cast<uint32_t>(sep - name), gpoExpatConverter());
  const char* local = sep + 1;
  const char* second = std::strchr(local, kSeparator);
  if (!second) {
    localName = Text(local);
    return;
  }
  localName = qvString(local, static_cast<uint32_t>(second - local), gpoExpatConverter());
  written = Text(second + 1);
}

// The declarations in scope are searched innermost first, each scope from its last
// declaration; a prefix counts only where no closer scope binds it again (so an inner
// xmlns="" hides an outer default namespace), and URIs compare case for case.
qvString qvDomParseHandler::FindNameSpacePrefix(const qvString& uri) const {
  if (uri.IsEmpty()) return qvString();
  std::vector<qvString> rebound;
  auto search = [&](const std::vector<qvNameSpaceInfo>& scope, qvString& found) {
    for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
      int hidden = 0;
      for (const qvString& r : rebound) hidden |= SameText(r, it->prefix);
      if (!hidden && SameText(it->uri, uri)) {
        found = it->prefix;
        return 1;
      }
    }
    for (const qvNameSpaceInfo& d : scope) rebound.push_back(d.prefix);
    return 0;
  };
  qvString found;
  if (pending_ && search(*pending_, found)) return found;
  for (auto f = elements_.rbegin(); f != elements_.rend(); ++f)
    if (search(f->declarations, found)) return found;
  return qvString();
}

namespace {

qvString Qualified(const qvString& prefix, const qvString& local) {
  return prefix.IsEmpty() ? local : prefix + qvString(u":") + local;
}

}  // namespace

// An element takes the prefix declared last for its URI (of two prefixes for one URI, the
// later one).
qvString qvDomParseHandler::ElementName(const char* name, qvString& uri) const {
  qvString local, written;
  ChopupName(name, uri, local, written);
  return Qualified(FindNameSpacePrefix(uri), local);
}

// An attribute keeps the prefix it was written with: it is in a namespace only through a
// prefix, and the default namespace, or another prefix of the same URI, would not hold
// it there. The XML namespace's own prefix is not kept: no declaration names it.
qvString qvDomParseHandler::AttributeName(const char* name, qvString& uri) const {
  qvString local, written;
  ChopupName(name, uri, local, written);
  if (SameText(written, qvString(u"xml"))) written = qvString();
  return Qualified(written, local);
}

qvElementImpl* qvDomParseHandler::PlainElement(const char* name) {
  const std::string_view key(name);
  // The name that followed the last one the time before, else the table's.
  std::pair<const std::string, PlainName>* entry = lastPlain_ ? lastPlain_->second.next : nullptr;
  if (!entry || entry->first != key) {
    auto found = plainNames_.find(key);
    if (found == plainNames_.end() && plainNames_.size() < kMaxPlainNames)
      found = plainNames_.emplace(std::string(key), PlainName{Text(name)}).first;
    entry = found != plainNames_.end() ? &*found : nullptr;
    if (lastPlain_) lastPlain_->second.next = entry;
  }
  if (!entry) {
    lastPlain_ = nullptr;
    return document_->createElementNS(qvString(), Text(name));
  }
  return PlainElementOf(entry);
}

qvElementImpl* qvDomParseHandler::PlainElementOf(std::pair<const std::string, PlainName>* entry) {
  lastPlain_ = entry;
  if (entry->second.checked) return document_->createElementOfName(entry->second.name);
  qvElementImpl* e = document_->createElementNS(qvString(), entry->second.name);
  entry->second.checked = 1;
  return e;
}

void qvDomParseHandler::StartNameSpace(const char* prefix, const char* uri) {
  if (!pending_) pending_ = std::make_unique<std::vector<qvNameSpaceInfo>>();
  pending_->push_back(qvNameSpaceInfo{Text(prefix), Text(uri)});
}

void qvDomParseHandler::appendToCurrent(qvNodeImpl* node) {
  qvDetachedHold hold(node);
  if (elements_.empty()) root_->appendChild(node);
  else elements_.back().element->appendMade(node);
  hold.release(node);
}

void qvDomParseHandler::StartElement(const char* name, const char** attributes) {
  // expat takes a few names that are not XML names (U+00AA begins one, for expat a letter):
  // the document is not well-formed, and says so where the tag starts.
  try {
    StartElementNamed(name, attributes);
  } catch (const qvExFull& e) {
    if (e.FirstResId() != 30411) throw;
    raiseParseError(parsers_.back().parser, XML_ERROR_INVALID_TOKEN);
  }
}

void qvDomParseHandler::StartElementNamed(const char* name, const char** attributes) {
  flushText();
  if (elements_.size() >= kMaxDepth) {
    depthExceeded_ = 1;
    XML_StopParser(parsers_.back().parser, XML_FALSE);
    return;
  }
  qvElementImpl* e = nullptr;
  // The name that followed the last one the time before, in one comparison that ends with
  // the name's end (a name of the table holds no separator), else the name looked at.
  std::pair<const std::string, PlainName>* predicted = lastPlain_ ? lastPlain_->second.next : nullptr;
  if (predicted && std::strncmp(name, predicted->first.c_str(), predicted->first.size() + 1) == 0) {
    e = PlainElementOf(predicted);
  } else if (std::strchr(name, kSeparator)) {
    qvString uri;
    const qvString qualified = ElementName(name, uri);
    e = document_->createElementNS(uri, qualified);
  } else {
    e = PlainElement(name);
  }
  // Built by the parser, it has no two texts side by side unless something else changes
  // it meanwhile (node_impl.h): its normalize at the end has nothing to do then.
  e->setFlag(qvNodeImpl::kJoined, 1);
  appendToCurrent(e);
  // The declarations go with the element's frame, made in place on the stack at the end
  // (no frame to move and destroy for each element).
  const std::unique_ptr<std::vector<qvNameSpaceInfo>> declarations = std::move(pending_);
  if (declarations) {
    for (const qvNameSpaceInfo& d : *declarations)
      e->setAttributeNS(qvString(), d.prefix.IsEmpty() ? qvString(u"xmlns") : qvString(u"xmlns:") + d.prefix, d.uri);
  }
  for (const char** a = attributes; a && *a; a += 2) {
    qvString attrUri;
    const qvString attrName = AttributeName(a[0], attrUri);
    e->setAttributeNS(attrUri, attrName, Text(a[1]));
  }
  Frame& frame = elements_.emplace_back();
  frame.element = e;
  if (declarations) frame.declarations = std::move(*declarations);
  e->onStack(1);
  if (found_) {
    found_->list.emplace_back(e, static_cast<unsigned>(elements_.size()));
    e->found(1);
  }
}

void qvDomParseHandler::EndElement() {
  flushText();
  if (elements_.empty()) return;
  qvElementImpl* e = elements_.back().element;
  elements_.pop_back();
  e->normalize();
  e->onStack(0);
  // Removed and released by the caller of an incremental load meanwhile: it goes now unless
  // it waits on the found list.
  qvNodeImpl::deleteIfDetached(e);
}

// expat hands one text over in pieces (each line end, each entity, each buffer apart); the
// pieces of a text go into one node, as the element's normalize at its end would join them.
// They are joined here and become a node at the next element, end, comment, instruction or
// section, or when the parse call returns. expat cuts pieces between characters, so the
// joined bytes convert as the pieces would, but for a byte-order mark: the conversion drops
// one that starts its bytes unless they are the mark alone. A piece so starts loses it here;
// a mark at the start of the joined bytes is kept (Utf8Text). Each piece of a CDATA section
// is a node.
void qvDomParseHandler::checkTextLength(std::size_t length) {
  if (maxText_ == 0 || length <= maxText_) return;
  const XML_Parser p = parsers_.back().parser;
  qvFormat f(30413);
  f << static_cast<int>(XML_GetCurrentLineNumber(p)) << static_cast<int>(XML_GetCurrentColumnNumber(p) + 1)
    << static_cast<int>(maxText_);
  QvExThrow(f);
}

void qvDomParseHandler::Data(const char* text, int length) {
  if (elements_.empty()) return;
  // A huge value (a data file's field of hundreds of megabytes) would take several times
  // its size as nodes: it is refused once it passes the limit.
  checkTextLength((flags_ & kInCData ? cdataBytes_ : text_.size()) + static_cast<std::size_t>(length));
  if (flags_ & kInCData) {
    cdataBytes_ += static_cast<std::size_t>(length);
    appendToCurrent(document_->createCDATASection(qvString(text, static_cast<uint32_t>(length), gpoExpatConverter())));
    return;
  }
  // The first byte rules a mark out for nearly every piece without a call.
  const bool markDropped = length > 3 && static_cast<unsigned char>(text[0]) == 0xEF && qvIsUTF8(text);
  if (markDropped) text_.append(text + 3, static_cast<size_t>(length) - 3);
  else text_.append(text, static_cast<size_t>(length));
}

qvString qvDomParseHandler::Utf8Text(std::string_view bytes) {
  if (bytes.size() < 3 || !qvIsUTF8(bytes.data()))
    return qvString(bytes.data(), static_cast<uint32_t>(bytes.size()), gpoExpatConverter());
  qvString text;
  while (bytes.size() >= 3 && qvIsUTF8(bytes.data())) {
    text += qvString(bytes.data(), 3, gpoExpatConverter());  // the mark alone is kept
    bytes.remove_prefix(3);
  }
  if (!bytes.empty()) text += qvString(bytes.data(), static_cast<uint32_t>(bytes.size()), gpoExpatConverter());
  return text;
}

qvString qvDomParseHandler::BlankText(std::string_view bytes) {
  // The blank that indents the elements of a record is mostly the one before.
  if (lastBlank_ && bytes == lastBlank_->first) return lastBlank_->second;
  auto found = blanks_.find(bytes);
  if (found == blanks_.end()) {
    const qvString text(bytes.data(), static_cast<uint32_t>(bytes.size()), gpoExpatConverter());
    if (blanks_.size() >= kMaxBlanks) return text;
    found = blanks_.emplace(std::string(bytes), text).first;
  }
  lastBlank_ = &*found;
  return found->second;
}

namespace {

// White space only (the XML white space characters), at most kMaxBlankBytes.
bool IsBlank(std::string_view bytes, size_t most) {
  if (bytes.size() > most) return false;
  for (const char c : bytes)
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return false;
  return true;
}

}  // namespace

void qvDomParseHandler::flushText() {
  if (text_.empty()) return;
  struct Clear {
    std::string& text;
    ~Clear() { text.clear(); }
  } clear{text_};
  if (elements_.empty()) return;
  // The blank found last, the usual text between a record's elements, is known to be blank
  // (and is handed on without a copy of its string).
  if (lastBlank_ && text_ == lastBlank_->first) appendParsedText(lastBlank_->second);
  else if (IsBlank(text_, kMaxBlankBytes)) appendParsedText(BlankText(text_));
  else appendParsedText(Utf8Text(text_));
}

void qvDomParseHandler::appendParsedText(const qvString& value) {
  qvNodeImpl* last = elements_.back().element->getLastChild();
  if (last && last->nodeType() == qvNodeImpl::kText && last->flag(qvNodeImpl::kParsedText) && !last->isReadOnly()) {
    static_cast<qvTextImpl*>(last)->appendData(value);
    return;
  }
  qvTextImpl* n = document_->createTextNode(value);
  n->setFlag(qvNodeImpl::kParsedText, 1);
  appendToCurrent(n);
}

void qvDomParseHandler::Comment(const char* text) {
  flushText();
  if (flags_ & kInDoctype) return;
  appendToCurrent(document_->createComment(Text(text)));
}

namespace {

// The href of an xml-stylesheet instruction of type text/xsl, or an empty text.
qvString StylesheetHref(const qvString& data) {
  const qvString quotes(u"'\"");
  auto skip = [&](uint32_t& i, int alsoQuotes) {
    while (i < data.Length() && (data[i] == u' ' || (alsoQuotes && (data[i] == u'\'' || data[i] == u'"')))) ++i;
  };
  uint32_t i = 0;
  if (!data.FindCase(qvString(u"type"), i, 0)) return qvString();
  i += 4;
  skip(i, 0);
  if (i >= data.Length() || data[i] != u'=') return qvString();
  ++i;
  skip(i, 0);
  const uint32_t quoteStart = i;
  skip(i, 1);
  (void)quoteStart;
  if (i + 8 > data.Length() || !SameText(data.Substring(i, 8), qvString(u"text/xsl"))) return qvString();
  i += 8;
  if (i >= data.Length() || (data[i] != u'\'' && data[i] != u'"')) return qvString();
  uint32_t h = 0;
  if (!data.FindCase(qvString(u"href"), h, 0)) return qvString();
  h += 4;
  skip(h, 0);
  if (h >= data.Length() || data[h] != u'=') return qvString();
  ++h;
  skip(h, 1);
  uint32_t end = h;
  while (end < data.Length() && data[end] != u'\'' && data[end] != u'"') ++end;
  return data.Substring(h, end - h);
}

}  // namespace

void qvDomParseHandler::ProcessingInstruction(const char* target, const char* data) {
  flushText();
  if (flags_ & kInDoctype) return;
  const qvString name = Text(target), value = Text(data);
  if ((flags_ & kApplyStylesheet) && SameText(name, qvString(u"xml-stylesheet"))) {
    const qvString href = StylesheetHref(value);
    // The href travels in the item's own text: the load uses it as the stylesheet's name.
    if (!href.IsEmpty()) throw qvExFull(30409, href);
  }
  appendToCurrent(document_->createProcessingInstruction(name, value));
}

int qvDomParseHandler::ExternalEntity(const char*, const char*, const char* systemId, const char*) {
  // Off unless a preference allows them: no file or network read on a document's say.
  if (!qvEnvironment::DefaultPrefBool(kPrefDomExternalEntities, 0)) return XML_STATUS_ERROR;
  if (!systemId || parsers_.size() > kMaxEntityDepth) return XML_STATUS_ERROR;
  const std::string docDir = parsers_.front().directory;
  const std::string path = qvDomLocalPath(systemId, parsers_.back().directory);
  if (!qvDomInside(path, docDir)) return XML_STATUS_ERROR;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return XML_STATUS_ERROR;
  auto stream = std::make_unique<qvStreamFile>();
  stream->Open(qvDomFromUtf8(path), qvFileMode(qvFileMode::kRead, qvFileMode::kText, qvFileMode::kMustExist,
                                                qvFileMode::kPermanent));
  XML_Parser child = XML_ExternalEntityParserCreate(parsers_.back().parser, nullptr, nullptr);
  if (!child) return XML_STATUS_ERROR;
  qvStreamFile* raw = stream.get();
  parsers_.push_back(ParserFrame{child, raw, std::move(stream), std::string()});
  try {
    setFileBase();
    Parse();
  } catch (...) {
    CleanupParserFrame();
    return XML_STATUS_ERROR;
  }
  CleanupParserFrame();
  return XML_STATUS_OK;
}
