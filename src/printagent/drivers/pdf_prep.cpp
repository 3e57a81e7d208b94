// The PDF preparation file and the form resource files, as the PDF writer reads them.
//
// Both are byte streams written during the merge: page content (PDF operators as text)
// with record lines embedded in it. A record line is
//
//     "![" KIND "]" argument-text LF          argument text at most 254 characters
//
// and some kinds are followed by a body of exactly the number of bytes the first
// argument states, starting right after the LF. Everything else is content, copied to
// the PDF byte for byte (into the open page's content stream).
//
//   no. kind  argument                          body                       written by
//    1  XOBJ  length /FmNNNN                    form XObject dictionary    form data
//    2  FONT  length /name                      font dictionary entries    form data
//    3  ENCD  length                            object 2, the encoding     form data
//    4  HEDR  length                            the PDF header line(s)     form data
//    5  XGRA  length name splice-offset         image XObject              form data
//    6  PAGE  left bottom right top             none                       form data
//    7  PGCT  none                              none; ends page content    form data
//    8  FORM  form-name resource-file           none                       form start
//    9  CWTH  length                            widths array entries       form data
//   10  FDSC  length                            font descriptor entries    form data
//   11  FELD  field-name symbol-set             none; field text follows   field output
//   12  FNTF  length                            font program stream        form data
//   13  FDST  length                            TrueType descriptor        form data
//   14  FCID  length name                       descendant CID font        form data
//   15  XCMP  length highest-index              colour lookup stream       form data
//   16  SREF  %010ld FmNNNN form-name CR LF     inline macro text          subform start
//   17  PREF  as SREF                           as SREF                    page start
//   18  CMAP  length                            CMap stream                form data
//   19  SUBF  form-name                         none                       subform start
//   20  CTOG  length                            CIDToGIDMap stream         form data
//   21  EGRA  none                              none; an inline image      image output
//
// Form XObject names (/Fm and four digits) in page content are given the current
// compiled-form name ("Fm%04d_%s"), so equal page numbers of two forms stay apart. A
// "!" or "/" inside a PDF string (between raw parentheses) is content, except that after
// an EGRA record a "!" is examined even there (image data has no strings).
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/pdf_form_files.h"
#include "printagent/drivers/pdf_pass.h"
#include "runtime/log.h"

namespace pdf {

namespace {

constexpr std::string_view kVersionPrefix = "%Vorlane PDF Support Version ";
constexpr std::string_view kExpectedVersion = "2.3.";

int KindFromWord(std::string_view word) {
  return word.size() == 4 ? RecordKindAt(reinterpret_cast<const uint8_t*>(word.data())) : 0;
}

bool IsNameEnd(uint8_t b) {
  return b == ' ' || b == '\r' || b == '\n' || b == '\t' || b == '\f' || b == 0 || b == '/' || b == '[' || b == ']' ||
         b == '(' || b == ')' || b == '<' || b == '>' || b == '{' || b == '}' || b == '%';
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Looks through the first 10 lines of a file for the version line; form, when given,
// receives the form resource file named by a FORM record line.
bool FindVersion(std::FILE* f, std::string& version, std::string* form) {
  char line[kMaxArgument + 1];
  for (int i = 0; i < 10 && std::fgets(line, sizeof line, f); ++i) {
    std::size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n' || line[n - 1] == '\t')) line[--n] = 0;
    std::string_view text(line, n);
    if (text.substr(0, kVersionPrefix.size()) == kVersionPrefix) {
      version = std::string(text.substr(kVersionPrefix.size()));
      return true;
    }
    if (form && form->empty() && StartsWithNoCase(text, "![FORM]")) {
      // The rest of the line after its second blank-separated word.
      std::size_t p = text.find_first_not_of(' ', 7);
      p = p == std::string_view::npos ? text.size() : text.find(' ', p);
      p = p == std::string_view::npos ? text.size() : text.find_first_not_of(' ', p);
      if (p != std::string_view::npos) *form = std::string(text.substr(p));
    }
  }
  return false;
}

}  // namespace

const char* RecordKindName(int kind) { return kind >= 1 && kind <= kRecordKinds ? kRecordKindWords[kind - 1].data() : ""; }

void AppendNumberedName(std::string& out, int64_t number, std::string_view form) {
  out += "Fm";
  drivers::AppendIntPadded(out, number, 4, true);
  out += '_';
  out += form;
}

std::string NumberedName(int64_t number, std::string_view form) {
  std::string name;
  // "Fm", at least four digits, "_": one allocation for the usual name.
  name.reserve(8 + form.size());
  AppendNumberedName(name, number, form);
  return name;
}

std::string PDFWriter::NewFormName(std::string_view name) const {
  std::string out;
  out.reserve(8 + currentForm_.size());
  AppendNewFormName(out, name);
  return out;
}

void PDFWriter::AppendNewFormName(std::string& out, std::string_view name) const {
  // The number is read after the first two letters as a decimal: "FMono" gives 0.
  std::size_t p = name.size() < 2 ? name.size() : 2;
  bool negative = p < name.size() && name[p] == '-';
  if (p < name.size() && (name[p] == '-' || name[p] == '+')) ++p;
  int64_t number = 0;
  while (p < name.size() && name[p] >= '0' && name[p] <= '9' && number < 100000000)
    number = number * 10 + (name[p++] - '0');
  AppendNumberedName(out, negative ? -number : number, currentForm_);
}

void PDFWriter::CheckVersion() {
  std::FILE* f = prep_.get();
  std::string version, form;
  bool found = FindVersion(f, version, &form);
  std::fseek(f, 0, SEEK_SET);
  if (found && version.compare(0, kExpectedVersion.size(), kExpectedVersion) == 0) return;
  if (!form.empty()) {
    port::File resources = drivers::OpenPdfFormResources(form);
    std::string formVersion;
    if (resources && FindVersion(resources.get(), formVersion, nullptr)) {
      found = true;
      version = formVersion;
      if (version.compare(0, kExpectedVersion.size(), kExpectedVersion) == 0) return;
    }
  }
  if (!found) version = "unknown data type";
  MsgReportStr2(519, version.c_str(), std::string(kExpectedVersion).c_str());
}

namespace {

// One byte of a possible record name into got: true when it is the "]" that closes the
// "[" taken before it.
bool TakeNameByte(uint8_t b, uint8_t (&got)[7], int& n, int& open) {
  got[n++] = b;
  if (b == '[' && open < 0) open = n - 1;
  else if (b == ']' && open >= 0) return true;
  return false;
}

}  // namespace

int PDFWriter::Scan(uint8_t first) {
  bool inString = false;
  uint8_t c = first;
  scanEnded_ = false;
  for (;;) {
    if (c == '!' && (egraMode_ || !inString)) {
      // A record name: "[" and a kind word closed by "]" within the next 7 bytes.
      uint8_t got[7];
      int n = 0;
      int open = -1;
      bool closed = false;
      if (pushedBack_ < 0 && in_->len - in_->pos >= 7) {
        // The seven bytes are in the buffer: looked at in place, then taken as the loop
        // below takes them (a "!" among them read and given back).
        const uint8_t* ahead = in_->data + in_->pos;
        if (ahead[0] == '[' && ahead[5] == ']') {
          // A record line as the writers make it: a kind word is four letters, neither
          // "!" nor "]", so the loop would take these six bytes and find that word.
          if (int kind = KindFromWord(std::string_view(reinterpret_cast<const char*>(ahead) + 1, 4))) {
            Consume(6);
            if (!ReadArgument()) scanEnded_ = true;
            return kind;
          }
        }
        while (n < 7 && ahead[n] != '!') {
          if (TakeNameByte(ahead[n], got, n, open)) {
            closed = true;
            break;
          }
        }
        const bool bang = n < 7 && !closed;
        Consume(static_cast<std::size_t>(n) + (bang ? 1 : 0));
        if (bang) pushedBack_ = '!';
      } else {
        while (n < 7) {
          uint8_t b;
          if (!ReadByte(b)) break;
          if (b == '!') {
            // Another "!" may start a record: it is examined on its own, so a record
            // right after a stray "!" is not swallowed as content.
            pushedBack_ = b;
            break;
          }
          if (TakeNameByte(b, got, n, open)) {
            closed = true;
            break;
          }
        }
      }
      if (closed) {
        std::string_view word(reinterpret_cast<const char*>(got) + open + 1, static_cast<std::size_t>(n - open - 2));
        if (int kind = KindFromWord(word)) {
          if (!ReadArgument()) scanEnded_ = true;
          return kind;
        }
      }
      // Not a record: the bytes are content. (Bytes of a name cut by the end of the input
      // are kept too, rather than lost.)
      if (!PutByte('!') || !Write(std::string_view(reinterpret_cast<const char*>(got), static_cast<std::size_t>(n))))
        return kScanEndOfInput;
      if (n < 7 && !closed && pushedBack_ < 0) {
        scanEnded_ = true;
        return kScanEndOfInput;
      }
    } else if (c == '/' && !inString && !egraMode_) {
      uint8_t two[2];
      int n = 0;
      bool bang = false;
      if (pushedBack_ < 0 && in_->len - in_->pos >= 2) {
        // Both bytes are in the buffer: taken in place, a "!" with them.
        const uint8_t* ahead = in_->data + in_->pos;
        while (n < 2 && ahead[n] != '!') {
          two[n] = ahead[n];
          ++n;
        }
        bang = n < 2;
        Consume(static_cast<std::size_t>(n) + (bang ? 1 : 0));
      } else {
        while (n < 2) {
          uint8_t b;
          if (!ReadByte(b)) {
            scanEnded_ = true;
            return kScanCutAfterSlash;
          }
          if (b == '!') {
            bang = true;
            break;
          }
          two[n++] = b;
        }
      }
      if (bang) {
        // The "!" may open a record: what came before it is content.
        if (!PutByte('/') || !Write(std::string_view(reinterpret_cast<const char*>(two), static_cast<std::size_t>(n))))
          return kScanEndOfInput;
        c = '!';
        continue;
      }
      if ((two[0] == 'F' || two[0] == 'f') && (two[1] == 'M' || two[1] == 'm')) {
        // A form XObject name: up to the next blank (or delimiter), renamed.
        std::string name{static_cast<char>(two[0]), static_cast<char>(two[1])};
        uint8_t b = 0;
        bool more = true;
        for (;;) {
          if (!ReadByte(b)) {
            more = false;
            break;
          }
          if (IsNameEnd(b) || name.size() >= kMaxName) break;
          name.push_back(static_cast<char>(b));
        }
        if (!PutByte('/') || !Write(NewFormName(name))) return kScanEndOfInput;
        if (!more) {
          scanEnded_ = true;
          return kScanEndOfInput;
        }
        c = b;  // the byte that ended the name is content of its own
        continue;
      }
      const uint8_t name[3] = {'/', two[0], two[1]};
      if (!Write(std::string_view(reinterpret_cast<const char*>(name), 3))) return kScanEndOfInput;
      if (two[1] == '(') inString = true;
      if (two[1] == ')') inString = false;
    } else {
      if (c == '(') inString = true;
      if (c == ')') inString = false;
      if (!PutByte(c)) return kScanEndOfInput;
    }
    int record;
    if (!CopyPlainRun(inString, record)) return kScanEndOfInput;
    if (record != 0) {
      // Every field drawn has its record; its argument is read only for the bookmarks.
      const bool read = record != kRecFELD || !settings_.bookmarkFile.empty();
      if (!ReadArgument(read)) scanEnded_ = true;
      return record;
    }
    if (!ReadByte(c)) {
      scanEnded_ = true;
      return kScanEndOfInput;
    }
  }
}

}  // namespace pdf
