// qvXSLTranslator over libxslt, with every file and network access the processor makes
// checked against the stylesheet's directory.
#include "lib/dom/xslt.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/dom/dom_prefs.h"
#include "lib/dom/local_path.h"
#include "lib/dom/parse_handler.h"
#include "lib/dom/xslt_library.h"
#include "lib/platform/environment.h"
#include "lib/platform/stream_file.h"

// Everything the translator keeps between calls. The constructor fills the processor table, base,
// readable directories and stylesheet once; process() resets only the messages and the refusal
// flag. A null style means that compiling failed, and parseCode then holds the code each process()
// raises.
struct qvXSLTranslator::State {
  const XsltApi* x = nullptr;  // the loaded processor; nullptr when it could not be loaded
  qvString base;
  std::vector<std::string> readable;  // directories reads may come from
  xsltStylesheetPtr style = nullptr;
  int parseCode = 0;
  std::string messages;
  int refused = 0;  // a security check said no during the current call
  // A style can exist only if the table was loaded, so x needs no check of its own. Freeing the
  // stylesheet also frees the document it was compiled from.
  ~State() {
    if (style) x->freeStylesheet(style);
  }
};

namespace {

// The translator whose call is running: the processor's hooks are process-wide.
thread_local qvXSLTranslator::State* tActive = nullptr;

// Receives the printf-style messages of libxml2 and libxslt, which may deliver one message in
// several pieces, so nothing is added between them. A piece is cut at 1023 characters and the
// limit is tested before appending: text of 16383 characters can still grow to 17406.
void Collect(void* ctx, const char* msg, ...) {
  auto* st = static_cast<qvXSLTranslator::State*>(ctx);
  if (!st) return;
  char buf[1024];
  va_list ap;
  va_start(ap, msg);
  std::vsnprintf(buf, sizeof buf, msg, ap);
  va_end(ap);
  if (st->messages.size() < 16384) st->messages += buf;
}

// Answers no when no translator is active, when the URL yields no local path, or when the path
// lies in none of the readable directories.
int ReadAllowed(const std::string& url) {
  if (!tActive) return 0;
  const std::string path = qvDomLocalPath(url, std::string("/"));
  if (path.empty()) return 0;
  for (const std::string& dir : tActive->readable)
    if (qvDomInside(path, dir)) return 1;
  return 0;
}

// Returns 0, the answer libxslt takes as forbidden. The flag is needed as well because the
// processor may carry on after a refusal and still deliver a result; the constructor and process()
// turn the flag into a failure.
int Refuse(const char* what, const char* value) {
  if (tActive) {
    tActive->refused = 1;
    tActive->messages += std::string(what) + " " + (value ? value : "") + " refused\n";
  }
  return 0;
}

int CheckRead(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
  return value && ReadAllowed(value) ? 1 : Refuse("reading", value);
}

int ForbidWrite(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) { return Refuse("writing", value); }
int ForbidDirectory(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
  return Refuse("making directory", value);
}
int ForbidNetwork(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
  return Refuse("network access to", value);
}

// Every document the parser loads on the processor's behalf comes through here.
xmlParserInputPtr GuardedLoader(const char* url, const char*, xmlParserCtxtPtr ctxt) {
  if (!url || !ReadAllowed(url)) {
    Refuse("reading", url);
    return nullptr;
  }
  // Opens the path computed the same way as in ReadAllowed(), not the URL, so the file opened is
  // the one that was checked.
  return tActive->x->newInputFromFile(ctxt, qvDomLocalPath(url, std::string("/")).c_str());
}

// Installs the hooks for one call into the processor and takes them down again.
class ProcessorScope {
 public:
  // The previous loader is fetched in the initialiser list, before the body replaces it. The state
  // must have its table loaded, since x_ is bound through it.
  explicit ProcessorScope(qvXSLTranslator::State* st) : x_(*st->x), previousLoader_(x_.getExternalEntityLoader()) {
    tActive = st;
    prefs_ = x_.newSecurityPrefs();
    x_.setSecurityPrefs(prefs_, XSLT_SECPREF_READ_FILE, CheckRead);
    x_.setSecurityPrefs(prefs_, XSLT_SECPREF_WRITE_FILE, ForbidWrite);
    x_.setSecurityPrefs(prefs_, XSLT_SECPREF_CREATE_DIRECTORY, ForbidDirectory);
    x_.setSecurityPrefs(prefs_, XSLT_SECPREF_READ_NETWORK, ForbidNetwork);
    x_.setSecurityPrefs(prefs_, XSLT_SECPREF_WRITE_NETWORK, ForbidNetwork);
    previousPrefs_ = x_.getDefaultSecurityPrefs();
    // Compiling has no transform context to carry preferences, so imports and includes are checked
    // against the process-wide defaults.
    x_.setDefaultSecurityPrefs(prefs_);
    x_.setExternalEntityLoader(GuardedLoader);
    x_.setGenericErrorFunc(st, Collect);
    x_.setXsltGenericErrorFunc(st, Collect);
  }
  // The old defaults go back before prefs_ is freed, or the library would keep a pointer to freed
  // preferences. The error functions return to the library's own, and tActive becomes null instead
  // of an outer state, so scopes must not be nested on a thread.
  ~ProcessorScope() {
    x_.setGenericErrorFunc(nullptr, nullptr);
    x_.setXsltGenericErrorFunc(nullptr, nullptr);
    x_.setExternalEntityLoader(previousLoader_);
    x_.setDefaultSecurityPrefs(previousPrefs_);
    x_.freeSecurityPrefs(prefs_);
    tActive = nullptr;
  }
  ProcessorScope(const ProcessorScope&) = delete;
  ProcessorScope& operator=(const ProcessorScope&) = delete;
  xsltSecurityPrefsPtr prefs() const { return prefs_; }

 private:
  const XsltApi& x_;
  xmlExternalEntityLoader previousLoader_;
  xsltSecurityPrefsPtr prefs_ = nullptr;
  xsltSecurityPrefsPtr previousPrefs_ = nullptr;
};

// Gives 1 when the library recorded no error, as can happen after a refusal, so a failure never
// carries code 0.
int LastCode(const XsltApi& x) {
  const xmlError* e = x.getLastError();
  return e && e->code ? e->code : 1;
}

// Works on a copy of the messages, so a stylesheet that failed to compile raises the same text at
// every process().
[[noreturn]] void Fail(qvXSLTranslator::State& st, int code) {
  std::string text = st.messages;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  qvFormat f(30408);
  f << code << qvDomFromUtf8(text);
  QvExThrow(f);
}

// Rewinds first, so the whole stream is read wherever the caller left its position.
std::string ReadAll(qvStreamFile& in) {
  in.Position(qvFilePosition(0, qvFilePosition::kStart));
  std::string bytes;
  char block[4096];
  for (;;) {
    const uint32_t n = in.Read(block, sizeof block);
    if (n == 0) break;
    bytes.append(block, n);
  }
  return bytes;
}

qvString BaseOf(qvStreamFile& stylesheet, const qvString& base) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string b;
  if (!stylesheet.OpenFileName().IsEmpty()) {
    b = qvDomDirectoryOf(stylesheet.OpenFileName());
  } else {
    const std::string given = base.IsEmpty() ? std::string(".") : qvDomUtf8(base);
    b = given.rfind("file://", 0) == 0 ? given : fs::absolute(fs::path(given), ec).lexically_normal().string();
  }
  for (char& c : b)
    if (c == '\\') c = '/';
  if (b.empty() || b.back() != '/') b += '/';
  if (b.find("file://") == std::string::npos) b = "file://" + b;
  return qvDomFromUtf8(b);
}

// The deleters carry the table because the free functions are reached only through the library
// loaded at run time.
struct DocFree {
  const XsltApi* x;
  void operator()(xmlDocPtr d) const { x->freeDoc(d); }
};
struct CtxtFree {
  const XsltApi* x;
  void operator()(xsltTransformContextPtr c) const { x->freeTransformContext(c); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

}  // namespace

qvXSLTranslator::qvXSLTranslator(qvStreamFile& stylesheet, const qvString& base) : state_(std::make_unique<State>()) {
  State& st = *state_;
  st.base = BaseOf(stylesheet, base);
  const std::string baseText = qvDomUtf8(st.base);
  st.readable.push_back(qvDomLocalPath(baseText, "/"));
  const qvString extra = qvEnvironment::DefaultPrefString(kPrefDomStylesheetDirectory);
  // A relative preference is resolved against the stylesheet's directory, not the working
  // directory.
  if (!extra.IsEmpty()) st.readable.push_back(qvDomLocalPath(qvDomUtf8(extra), qvDomLocalPath(baseText, "/")));
  // The text converted to UTF-8: its own encoding declaration no longer tells the truth.
  stylesheet.Position(qvFilePosition(0, qvFilePosition::kStart));
  qvString text;
  stylesheet.ReadFile(text, 4096);
  const std::string bytes = qvDomUtf8(text);
  std::string loadError;
  st.x = XsltLibrary(loadError);
  if (!st.x) {
    // No processor installed: every call fails with the loader's text.
    st.messages = "the XSLT processor could not be loaded: " + loadError;
    st.parseCode = 1;
    return;
  }
  const XsltApi& x = *st.x;
  // Must stand before the parse, which may already load external entities. Being declared before
  // doc, it also outlives it.
  ProcessorScope scope(&st);
  // Clears errors left by earlier use of the library, which LastCode() would otherwise report.
  x.resetLastError();
  DocPtr doc(x.readMemory(bytes.data(), static_cast<int>(bytes.size()), baseText.c_str(), "UTF-8",
                          XML_PARSE_IGNORE_ENC | XML_PARSE_NONET),
             DocFree{&x});
  if (!doc) {
    st.parseCode = LastCode(x);
    return;
  }
  // Ownership of doc depends on the outcome: a compiled stylesheet takes it over, while after a
  // failure it stays with DocPtr, which frees it on return.
  st.style = x.parseStylesheetDoc(doc.get());
  if (st.style && st.refused) {
    // An import or include outside the allowed directories: the stylesheet is unusable.
    x.freeStylesheet(st.style);
    st.style = nullptr;
    doc.release();  // freed with the stylesheet
    st.parseCode = LastCode(x);
  } else if (st.style) {
    doc.release();  // the stylesheet owns it now
  } else {
    st.parseCode = LastCode(x);
  }
}

qvXSLTranslator::~qvXSLTranslator() = default;

const qvString& qvXSLTranslator::base() const { return state_->base; }

void qvXSLTranslator::process(qvStreamFile& input, qvStreamFile& output) {
  State& st = *state_;
  // Comes before the messages are cleared, because the constructor's messages explain why there is
  // no stylesheet.
  if (!st.style) Fail(st, st.parseCode ? st.parseCode : 1);
  st.messages.clear();
  st.refused = 0;
  const std::string bytes = ReadAll(input);
  const XsltApi& x = *st.x;  // loaded: a stylesheet was compiled
  xmlChar* result = nullptr;
  int length = 0;
  {
    ProcessorScope scope(&st);
    x.resetLastError();
    // No encoding is passed, so the document's own declaration or byte order mark decides.
    DocPtr doc(x.readMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET),
               DocFree{&x});
    if (!doc) Fail(st, LastCode(x));
    std::unique_ptr<xsltTransformContext, CtxtFree> ctxt(x.newTransformContext(st.style, doc.get()), CtxtFree{&x});
    if (!ctxt) Fail(st, LastCode(x));
    // The context gets the same preferences as the defaults, so reads and writes made while the
    // transform runs meet the same checks.
    x.setCtxtSecurityPrefs(scope.prefs(), ctxt.get());
    x.setTransformErrorFunc(ctxt.get(), &st, Collect);
    ctxt->parserOptions = XML_PARSE_NONET;
    DocPtr res(x.applyStylesheetUser(st.style, doc.get(), nullptr, nullptr, nullptr, ctxt.get()), DocFree{&x});
    // A result tree alone does not prove success: a transform stopped midway or refused a read can
    // still return one, so the state and the flag are tested too.
    if (!res || ctxt->state != XSLT_STATE_OK || st.refused) Fail(st, LastCode(x));
    if (x.saveResultToString(&result, &length, res.get(), st.style) != 0) Fail(st, LastCode(x));
  }
  // Declared outside the scope block so that the result survives the hooks and is freed even if a
  // write throws. The deallocator is a variable in libxml2, hence the extra dereference.
  struct Free {
    const XsltApi& x;
    xmlChar* p;
    ~Free() { (*x.free)(p); }
  } freeResult{x, result};
  output.Flush();
  output.CharConverter(qvDomParseHandler::gpoExpatConverter());
  if (length > 0) output.Write(static_cast<const void*>(result), static_cast<uint32_t>(length));
  // Written even when the result is empty, so the output then consists of the line end alone.
  output.Write(qvString(), 1);
}
