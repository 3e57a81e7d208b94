// Loading a JMD file into its four tables (format: jmd_internal.h).
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "jobdb/jmd_internal.h"
#include "jobdb/token.h"
#include "jobdb/vlist.h"
#include "port/file.h"
#include "port/tempfile.h"
#include "runtime/log.h"

namespace {

// Lines of any length, in 64 KiB reads. A line loses its LF and a CR before it; `ended`
// tells whether it had its LF (the last line of a file may not).
class LineReader {
 public:
  explicit LineReader(std::FILE* f) : f_(f) {}

  bool Next(std::string& line, bool& ended) {
    line.clear();
    ended = false;
    bool any = false;
    for (;;) {
      if (pos_ == len_) {
        len_ = std::fread(buf_, 1, sizeof buf_, f_);
        pos_ = 0;
        if (len_ == 0) {
          failed_ = std::ferror(f_) != 0;
          break;
        }
      }
      any = true;
      const char* start = buf_ + pos_;
      const void* nl = std::memchr(start, '\n', len_ - pos_);
      if (!nl) {
        line.append(start, len_ - pos_);
        pos_ = len_;
        continue;
      }
      std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
      line.append(start, n);
      pos_ += n + 1;
      ended = true;
      break;
    }
    if (ended && !line.empty() && line.back() == '\r') line.pop_back();
    if (any) ++number_;
    return any;
  }
  bool Failed() const { return failed_; }
  int Number() const { return number_; }

 private:
  std::FILE* f_;
  char buf_[65536];
  std::size_t pos_ = 0, len_ = 0;
  int number_ = 0;
  bool failed_ = false;
};

// True when the line ends inside double quotes (the rule of the token reader: a doubled
// quote is a literal, a single one opens or closes quoting).
bool EndsQuoted(const std::string& line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '"') continue;
    if (i + 1 < line.size() && line[i + 1] == '"')
      ++i;
    else
      quoted = !quoted;
  }
  return quoted;
}

// A decimal integer as the standard conversion reads it (leading white space, a sign,
// digits; none gives 0), held to 32 bits.
std::int32_t ParseInt(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool negative = *s == '-';
  if (*s == '+' || *s == '-') ++s;
  long long v = 0;
  for (; *s >= '0' && *s <= '9'; ++s)
    if (v <= static_cast<long long>(INT32_MAX) + 1) v = v * 10 + (*s - '0');
  if (negative) v = -v;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

// The fields after the tag, read from the token position into the row.
void ReadFields(const JMDKindInfo& k, unsigned char* row) {
  char number[128];
  for (int i = 0; i < k.fieldCount; ++i) {
    const JMDField& f = k.fields[i];
    switch (f.type) {
      case JMDFieldType::kString:
        JMDNextToken(nullptr, reinterpret_cast<char*>(row + f.offset), static_cast<std::size_t>(f.width));
        break;
      case JMDFieldType::kInt: {
        JMDNextToken(nullptr, number, sizeof number);
        std::int32_t v = ParseInt(number);
        std::memcpy(row + f.offset, &v, sizeof v);
        break;
      }
      case JMDFieldType::kChar:
        JMDNextToken(nullptr, number, sizeof number);
        row[f.offset] = static_cast<unsigned char>(number[0]);
        break;
    }
  }
  row[0] = 'F';  // Deleted
}

void Report400(const std::string& text) { MsgReportStr(-400, text.c_str()); }

bool OpenTables(JMDTables* set) {
  for (int k = 0; k < kJMDKinds; ++k) {
    const JMDKindInfo& info = JMDKindOf(k);
    // A new file without a name in the system's temporary directory (a killed server
    // leaves nothing), else one of a name nobody else holds, which the table removes.
    errno = 0;
    auto file = [] {
      std::optional<port::TempFile> made = port::TempFile::CreateUnnamed("", "QVX");
      if (made || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return made;
      errno = 0;
      return port::TempFile::Create("", "QVX");
    }();
    int error = file ? 0 : errno;
    std::string name = file ? file->Where() : port::TempDirectory() + "/QVXXXXXXX";
    if (file) {
      set->table[k] = GDBTableOpen(std::move(*file), info.rowSize, info.columns, info.columnCount);
      if (!set->table[k]) error = VListLastSystemError();
    }
    if (!set->table[k]) {
      // The system's reason, when the temporary file failed: a full or unwritable
      // temporary directory is something an administrator can act on.
      const std::string reason = error != 0 ? std::strerror(error) : "the table could not be set up";
      Report400("open of table '" + name + "' failed: " + reason);
      // The diagnostic line above is kept only at a raised verbosity: the failure that
      // stops the caller is said at a level that is always logged.
      MsgReportStr2(-395, name.c_str(), reason.c_str());
      return false;
    }
  }
  return true;
}

bool LoadRows(JMDTables* set, const char* fileName, LineReader& reader) {
  std::string line;
  bool ended = false;
  std::vector<unsigned char> row;
  while (reader.Next(line, ended)) {
    char tag[128];
    TokenNext(line.data(), tag, sizeof tag);
    int kind = JMDKindOfTag(tag);
    if (kind < 0) continue;
    if (!ended || line.find('\0') != std::string::npos || EndsQuoted(line)) {
      MsgReportStrInt(-389, fileName, reader.Number());
      return false;
    }
    const JMDKindInfo& k = JMDKindOf(kind);
    row.assign(static_cast<std::size_t>(k.rowSize), 0);
    ReadFields(k, row.data());
    // An absent unique key would be saved as "*": it is "*" from the start, so that a file
    // holding both loads as its saved form would - refused - instead of saving a file that
    // can no longer be loaded.
    const GDBColumnDef& key = k.columns[k.keyColumn];
    if ((key.flags & kGDBUnique) && row[static_cast<std::size_t>(key.offset)] == '\0') row[static_cast<std::size_t>(key.offset)] = '*';
    VListClearLastError();
    if (GDBRowAdd(set->table[kind], row.data(), kGDBAppend) == 0) {
      // The table's file in the temporary directory, which may be full, or a key that a
      // row before it holds (said just before).
      const int error = VListLastSystemError();
      MsgReportStr2(-387, JMDDescribeRow(kind, row.data()).c_str(),
                    error != 0 ? std::strerror(error) : "a row before it holds the same key");
      return false;
    }
  }
  if (reader.Failed()) {
    MsgReportStrInt(-389, fileName, reader.Number() + 1);
    return false;
  }
  return true;
}

}  // namespace

JMDTables* JMDOpen(const char* fileName) {
  if (!fileName) fileName = "";
  std::unique_ptr<JMDTables> set(new (std::nothrow) JMDTables);
  if (!set) {
    MsgReport(-385);
    return nullptr;
  }
  auto fail = [&]() -> JMDTables* {
    JMDClose(set.release());
    return nullptr;
  };
  if (!OpenTables(set.get())) return fail();
  // The tables' files have no names of their own: messages name a table by its kind and
  // the database it holds.
  for (int k = 0; k < kJMDKinds; ++k)
    GDBTableShowAs(set->table[k], std::string("!") + JMDKindOf(k).tag + " of " + (*fileName ? fileName : "the job management database"));
  Report400("jmd: database initialized successfully");

  port::File f = port::File::Open(fileName, "r");
  if (!f) {
    int error = errno;
    Report400("Open of jmd failed in jmd: errno " + std::to_string(error));
    MsgReportStr2(-386, fileName, std::strerror(error));
    return fail();
  }
  auto reader = std::make_unique<LineReader>(f.get());
  std::string first;
  bool ended = false;
  if (!reader->Next(first, ended) || first.compare(0, sizeof kJMDHeader - 1, kJMDHeader) != 0) {
    MsgReportStr(-384, fileName);
    return fail();
  }
  Report400("jmd: jmd file opened and verified");
  TokenReset();
  bool ok = LoadRows(set.get(), fileName, *reader);
  // The token position pointed into a line of the reader.
  TokenReset();
  if (!ok) return fail();
  return set.release();
}

bool JMDClose(JMDTables* tables) {
  if (!tables) return true;
  for (GDBTable*& t : tables->table)
    if (t) {
      GDBTableClose(t);
      t = nullptr;
    }
  delete tables;
  return true;
}
