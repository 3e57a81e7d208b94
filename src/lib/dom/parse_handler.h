// Turns XML text read from a stream into nodes of a document through expat, whole or a
// block at a time for incremental loads. No exception crosses expat: a callback that fails
// keeps its error, stops the parser, and the error is raised when the parse call returns.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <expat.h>
#if XML_MAJOR_VERSION < 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION < 4)
#error "expat 2.4 or later is needed: its entity amplification limits bound what a document may expand to"
#endif

#include "lib/core/qvstring.h"

class qvCharConverter;
class qvDocumentImpl;
class qvElementImpl;
class qvNodeImpl;
class qvStreamFile;

struct qvNameSpaceInfo {
  qvString prefix;  // empty for the default namespace
  qvString uri;
};

class qvDomParseHandler {
 public:
  // Elements nested deeper than this end the load: the tree is destroyed without recursion,
  // but a reader of the saved file may not be so careful.
  static constexpr unsigned kMaxDepth = 5000;
  // External entities, when a preference allows them, nest at most this deep.
  static constexpr unsigned kMaxEntityDepth = 8;
  // Entity expansion: once a parser has seen this many bytes of text, direct and expanded
  // together, the expanded text may be at most this many times the document's own.
  static constexpr unsigned long long kAmplificationThreshold = 256u << 10;
  static constexpr float kMaxAmplification = 100.0f;

  qvDomParseHandler(qvNodeImpl* root, qvStreamFile& input, int applyStylesheet, int incremental);
  ~qvDomParseHandler();
  qvDomParseHandler(const qvDomParseHandler&) = delete;
  qvDomParseHandler& operator=(const qvDomParseHandler&) = delete;

  void setFileBase();
  // 1 when elements were found by an incremental step, else 0; 30308 on a parse error.
  int Parse();
  // The next element found and not yet answered, or null. The parser stops holding it: the
  // caller takes it over at once (a handle), since a detached element nothing holds goes
  // when it is released.
  qvElementImpl* loadToNextElement(unsigned* depth);
  // The same for the next element at that depth: the ones before it at other depths are
  // answered and let go as the release of a handle on each would let it go.
  qvElementImpl* loadToNextElementAt(unsigned depth);

  // The UTF-8 converter every text expat hands over goes through.
  static const qvCharConverter* gpoExpatConverter();

  // The callbacks (through expat).
  void StartElement(const char* name, const char** attributes);
  void EndElement();
  void StartNameSpace(const char* prefix, const char* uri);
  void Data(const char* text, int length);
  void SetBinary() {
    flushText();
    cdataBytes_ = 0;
    flags_ |= kInCData;
  }
  void SetProcessed() { flags_ &= ~kInCData; }
  void SetInDoctype(int in) { flags_ = in ? (flags_ | kInDoctype) : (flags_ & ~kInDoctype); }
  void ProcessingInstruction(const char* target, const char* data);
  void Comment(const char* text);
  int ExternalEntity(const char* context, const char* base, const char* systemId, const char* publicId);
  // Keeps the error to raise after the parse call, and stops the parser.
  void Fail(std::exception_ptr error);

 private:
  enum : unsigned { kInCData = 1u, kApplyStylesheet = 2u, kInDoctype = 4u };
  struct Frame {
    qvElementImpl* element;
    std::vector<qvNameSpaceInfo> declarations;
  };
  struct ParserFrame {
    XML_Parser parser;
    qvStreamFile* stream;
    std::unique_ptr<qvStreamFile> owned;
    std::string directory;  // where relative names resolve: the stream's own directory
  };
  // Elements found by an incremental step, in document order, with their depths. Each one
  // not yet answered is held (kFound): the caller may remove and release elements it was
  // given meanwhile, and with them their descendants on this list.
  struct Found {
    std::vector<std::pair<qvElementImpl*, unsigned>> list;
    size_t read = 0;
    int callbackState = 0;
  };

  XML_Parser newParser();
  void registerCallbacks(XML_Parser p);
  void ChopupName(const char* name, qvString& uri, qvString& localName, qvString& written) const;
  qvString ElementName(const char* name, qvString& uri) const;
  // An element in no namespace: one name string for all elements of that name, checked
  // as a name for the first of them only.
  qvElementImpl* PlainElement(const char* name);
  qvString AttributeName(const char* name, qvString& uri) const;
  qvString FindNameSpacePrefix(const qvString& uri) const;
  // Parse's reading of blocks until an element is found or the input ends.
  int parseBlocks();
  void appendToCurrent(qvNodeImpl* node);
  // The text expat handed over since the last node, as one text node of the current element.
  void flushText();
  // flushText's text, joined to the current element's last child when that is a text the
  // parser made, else a text node of its own.
  void appendParsedText(const qvString& value);
  // UTF-8 bytes as text, a byte-order mark at their start kept.
  static qvString Utf8Text(std::string_view bytes);
  // A blank text (white space only) as one string for all blanks of those bytes.
  qvString BlankText(std::string_view bytes);
  void setCallbackState(int state);
  // Lets go of the found elements not yet answered and empties the list.
  void dropUnanswered();
  void CleanupParserFrame();
  void raisePending();
  [[noreturn]] void raiseParseError(XML_Parser p, int code);
  // StartElement's work; a name the document model refuses raises 30411.
  void StartElementNamed(const char* name, const char** attributes);

  qvNodeImpl* root_;
  qvDocumentImpl* document_;
  std::vector<Frame> elements_;
  std::unique_ptr<std::vector<qvNameSpaceInfo>> pending_;
  std::vector<ParserFrame> parsers_;
  std::unique_ptr<Found> found_;
  unsigned flags_ = 0;
  std::exception_ptr error_;
  int depthExceeded_ = 0;
  // Names of elements in no namespace seen so far (at most kMaxPlainNames): a document
  // names its elements with a few names many times over.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  static constexpr size_t kMaxPlainNames = 1024;
  struct PlainName {
    qvString name;
    int checked = 0;  // an element of the name was made, so the name is known to be one
    // The name of the element that started after one of this name last time: the
    // elements of a record follow one another in the same order record after record.
    std::pair<const std::string, PlainName>* next = nullptr;
  };
  std::unordered_map<std::string, PlainName, NameHash, std::equal_to<>> plainNames_;
  std::pair<const std::string, PlainName>* lastPlain_ = nullptr;  // the element started last
  // An element of the name of that entry, which becomes the one started last.
  qvElementImpl* PlainElementOf(std::pair<const std::string, PlainName>* entry);
  // The pieces of the text being read (expat hands a text over in pieces: each line end,
  // each entity, each buffer apart), joined before they become a node.
  std::string text_;
  // The longest text taken (kPrefDomMaxTextBytes; 0 none), and the bytes of the CDATA
  // section being read.
  std::size_t maxText_ = 0;
  std::size_t cdataBytes_ = 0;
  // Stops the load when a text of the given length would pass maxText_.
  void checkTextLength(std::size_t length);
  // Blank texts seen so far (at most kMaxBlanks, each at most kMaxBlankBytes): the white
  // space that indents a document's elements is a few texts many times over.
  static constexpr size_t kMaxBlanks = 64;
  static constexpr size_t kMaxBlankBytes = 64;
  std::unordered_map<std::string, qvString, NameHash, std::equal_to<>> blanks_;
  const std::pair<const std::string, qvString>* lastBlank_ = nullptr;  // the one found last
};
