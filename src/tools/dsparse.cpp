// The data stream parsing tool's records and conversion (dsparse.h).
#include "tools/dsparse.h"

#include <cstdlib>
#include <cstring>

#include "port/file.h"
#include "runtime/pathutil.h"

namespace {

constexpr std::size_t kDsMaxRecord = std::size_t{16} << 20;
constexpr std::size_t kDsMaxFields = 255;
// One less than the fields: field 0 is the record's name, and the values start at 1.
constexpr std::size_t kDsMaxValues = 254;
constexpr int kDsMaxCopies = 99;

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Names a record in messages, as in "record 3 (JOBXXXXDET)".
std::string DsRecordLabel(const DsRecord& r) {
  return "record " + std::to_string(r.number) + " (" + (r.fields.empty() ? std::string() : r.fields[0]) + ")";
}

// Text that goes on a command line of its own: no line end in it.
bool DsOneLine(std::string_view text) { return text.find('\n') == std::string_view::npos; }

// A value written on the lines after its command: none of its lines may begin with '^'.
bool DsSafeValue(std::string_view value) {
  // at is the start of a line on each pass, so "a^b" passes and "a\n^b" does not. After a closing
  // line feed at equals the size, which the bounds test covers.
  for (std::size_t at = 0;;) {
    if (at < value.size() && value[at] == '^') return false;
    const std::size_t lf = value.find('\n', at);
    if (lf == std::string_view::npos) return true;
    at = lf + 1;
  }
}

}  // namespace

// Copies from block_ up to and including the next line feed and refills the block when it is used
// up, so a line may span blocks. A line past limit comes back unfinished, and the caller must
// check its size. False means the end of the input or a read error, which Run tells apart.
bool DsInput::ReadLine(std::string& line, std::size_t limit) {
  line.clear();
  for (;;) {
    if (pos_ == len_) {
      len_ = std::fread(block_, 1, sizeof block_, f_);
      pos_ = 0;
      if (len_ == 0) break;
    }
    const char* start = block_ + pos_;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', len_ - pos_));
    const std::size_t n = lf != nullptr ? static_cast<std::size_t>(lf - start) + 1 : len_ - pos_;
    line.append(start, n);
    pos_ += n;
    if (lf != nullptr || line.size() > limit) break;
  }
  // Takes out the carriage return alone. The whole line is tested because the two characters may
  // come from different blocks.
  if (EndsWith(line, "\r\n")) line.erase(line.size() - 2, 1);
  return !line.empty();
}

// Joins lines until one ends in a tab and a line feed, so a field may hold line ends, then cuts
// the text at its tabs: "A\tb\t\n" gives A and b. On false the record is unchanged, and tooLong
// tells an oversized record from the end.
bool DsReadRecord(DsInput& in, DsRecord& record, bool& tooLong) {
  tooLong = false;
  std::string text, line;
  for (;;) {
    if (!in.ReadLine(line, kDsMaxRecord)) {
      if (text.empty()) return false;
      break;
    }
    // Skipped only ahead of a record; after its first line the same text is data.
    if (text.empty() && line == "^job qvparse\n") continue;
    text += line;
    if (text.size() > kDsMaxRecord) {
      tooLong = true;
      return false;
    }
    if (EndsWith(text, "\t\n")) {
      text.resize(text.size() - 2);  // the closing tab ends the last field
      break;
    }
  }
  if (EndsWith(text, "\n")) text.pop_back();  // a last record without its closing tab
  record.fields.clear();
  // Fields past the 255th are dropped. Even an empty text gives one empty field, so callers may
  // use fields[0] unchecked.
  for (std::size_t at = 0; record.fields.size() < kDsMaxFields;) {
    const std::size_t tab = text.find('\t', at);
    record.fields.push_back(text.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) break;
    at = tab + 1;
  }
  return true;
}

// Unsigned arithmetic lets the product wrap, and the signed char step gives bytes above 127 one
// value on every platform. "AB" is 65 x 31 + 66 = 2081, bucket 61.
unsigned DsDefinitions::Hash(std::string_view name) {
  uint32_t h = 0;
  for (char c : name) h = h * 31 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  return h % 101;
}

// A later definition replaces the one of the same name, so a bucket holds a name once. Records
// move here, so a pointer from Find lasts only until the next Add.
void DsDefinitions::Add(DsRecord record) {
  std::vector<DsRecord>& bucket = buckets_[Hash(record.fields[0])];
  for (auto it = bucket.begin(); it != bucket.end(); ++it)
    if (it->fields[0] == record.fields[0]) {
      bucket.erase(it);
      break;
    }
  bucket.insert(bucket.begin(), std::move(record));
}

const DsRecord* DsDefinitions::Find(std::string_view name) const {
  for (const DsRecord& r : buckets_[Hash(name)])
    if (r.fields[0] == name) return &r;
  return nullptr;
}

DsPrinter DsParsePrinter(std::string_view value, bool stripPort) {
  // The printer text: up to the first blank, or inside the quotes the value begins with.
  std::size_t begin = 0, end = std::string_view::npos;
  if (!value.empty() && value[0] == '"') {
    begin = 1;
    end = value.find('"', 1);
  } else {
    end = value.find(' ');
  }
  DsPrinter p;
  p.written = std::string(value);
  if (end == std::string_view::npos) {
    p.name = std::string(value);  // no end to the printer text: the whole value
    return p;
  }
  const std::string_view text = value.substr(begin, end - begin);
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) {
    p.name = std::string(text);
    return p;
  }
  p.name = std::string(text.substr(0, comma));
  p.port = std::string(text.substr(comma + 1));
  // comma counts from the start of text, hence begin + comma. With stripPort, "P1,9100 x" becomes
  // "P1 x"; a closing quote stays too.
  if (stripPort) p.written = std::string(value.substr(0, begin + comma)) + std::string(value.substr(end));
  return p;
}

// Pairs each value with the definition's field in the same place and writes the arguments in that
// order. On a refusal out keeps the part already written.
int DsConverter::Job(const DsRecord& detail, const DsRecord& def, std::string& out, std::string& message) {
  copies_ = 1;
  bool collate = true, label = false;
  DsPrinter printer;
  bool hasPrinter = false;
  if (options_.fieldsOnly) out += "Orvex Orbanel Job processing command:\n";
  out += "^job";
  // Counts the values both records have; extra fields of the longer one are ignored.
  const std::size_t n = std::min({detail.fields.size() - 1, def.fields.size() - 1, kDsMaxValues});
  for (std::size_t i = 1; i <= n; ++i) {
    const std::string& name = def.fields[i];
    const std::string& value = detail.fields[i];
    if (!DsOneLine(value)) {
      message = DsRecordLabel(detail) + ": the job card value " + name + " holds a line end";
      return kDsRefused;
    }
    if (name == "COPIES") {
      // The value's number as the C library reads it (0 without digits); past 99 refused.
      const long copies = std::strtol(value.c_str(), nullptr, 10);
      if (copies > kDsMaxCopies) {
        message = DsRecordLabel(detail) + ": COPIES " + value + " is more than 99";
        return kDsRefused;
      }
      copies_ = static_cast<int>(copies);
    } else if (name == "COLLATE") {
      if (!value.empty() && value[0] == 'N') collate = false;
    } else if (name == "IS_LABELPRINTJOB") {
      label = true;
    } else if (name.starts_with("ARG")) {
      std::string written = value;
      if (name == "ARGPRINTER") {
        printer = DsParsePrinter(value, options_.stripPort);
        hasPrinter = true;
        written = printer.written;
      }
      out += " -z" + written;
    } else {
      out += " " + value;
    }
  }
  // Waits for the loop's end, since the fields may come in any order. COPIES 3 with COLLATE N
  // gives "-c3 -acollateno". Collated copies go on the command line only when printerCollates
  // denies them for this printer; otherwise copies_ keeps the number. Setting it to 1 leaves the
  // count in one place.
  if (copies_ > 1 && !label) {
    if (!collate) {
      out += " -c" + std::to_string(copies_) + " -acollateno";
      copies_ = 1;
    } else if (hasPrinter && options_.printerCollates && !options_.printerCollates(printer.name, printer.port)) {
      out += " -c" + std::to_string(copies_) + " -acollateyes";
      copies_ = 1;
    }
  }
  out += "\n";
  return kDsOk;
}

// Compares each form with lastForm_, which outlives the record: a repeated form gets only "^page
// 1", a new one its "^form" command.
int DsConverter::Form(const DsRecord& detail, const DsRecord& def, std::string& out, std::string& message) {
  const std::size_t n = std::min({detail.fields.size() - 1, def.fields.size() - 1, kDsMaxValues});
  for (std::size_t i = 1; i <= n; ++i) {
    if (def.fields[i] != "FORM") continue;
    const std::string& value = detail.fields[i];
    if (!DsOneLine(value)) {
      message = DsRecordLabel(detail) + ": the FORM value holds a line end";
      return kDsRefused;
    }
    // A form is a file of the form directory: only its base name counts.
    userFormType_ = std::string(PathFindFileName(value));
    std::string dir = options_.formPath;
    PathAddSeparator(dir);
    std::string form = userFormType_ + "_USER.mdf";
    // The user's variant goes first: INVOICE takes INVOICE_USER.mdf if the form directory has it,
    // else INVOICE.mdf.
    if (!port::FileExists(dir + form)) form = userFormType_ + ".mdf";
    if (form != lastForm_ || options_.fieldsOnly) {
      // Ahead of the first form there is no group to undefine, so anyForm_ holds this back.
      if (!options_.fieldsOnly && anyForm_) out += "^undefine group:\n";
      out += options_.fieldsOnly ? "\nForm name: " + form + "\n" : "^form " + form;
      out += "\n";
    } else {
      out += "^page 1\n";
    }
    lastForm_ = form;
    anyForm_ = true;
  }
  return kDsOk;
}

// Hands job and form records to their own methods and writes the others by the kind their name
// shows. For those, all checks come before the first output, so a refusal leaves out untouched.
int DsConverter::Detail(const DsRecord& detail, const DsRecord& def, std::string& out, std::string& message) {
  const std::string& name = detail.fields[0];
  if (name == "JOBXXXXDET") return Job(detail, def, out, message);
  if (name == "FORMXXXDET") return Form(detail, def, out, message);
  const std::size_t n = std::min({detail.fields.size() - 1, def.fields.size() - 1, kDsMaxValues});
  for (std::size_t i = 1; i <= n; ++i) {
    // A name shares its command's line and may hold no line end; a value has lines of its own and
    // may, unless one would start a command.
    if (!DsOneLine(def.fields[i]) || !DsSafeValue(detail.fields[i])) {
      message = DsRecordLabel(detail) + ": field " + def.fields[i].substr(0, def.fields[i].find('\n')) +
                " would make a command line";
      return kDsRefused;
    }
  }
  const bool values = !options_.fieldsOnly;
  if (name == "STATICXDET") {
    out += values ? "^newfield '\n" : "\nStatic definition group " + name + ":\n";
    for (std::size_t i = 1; i <= n; ++i) out += "^define " + def.fields[i] + "\n" + detail.fields[i] + "\n";
    if (values) out += "^group LOGOXXXDEF\n";
  } else if (name.starts_with("HDR")) {
    if (!values) out += "\nGlobal group " + name + ":\n";
    for (std::size_t i = 1; i <= n; ++i) {
      out += "^global " + def.fields[i] + "\n";
      if (values) out += detail.fields[i] + "\n";
    }
  } else {
    // The loop above starts at field 1, and only this branch writes the definition's name.
    if (!DsOneLine(def.fields[0])) {
      message = DsRecordLabel(detail) + ": its definition's name holds a line end";
      return kDsRefused;
    }
    out += values ? "^group " + def.fields[0] + "\n" : "\nDynamic field group " + name + ":\n";
    for (std::size_t i = 1; i <= n; ++i) {
      out.append("^field ").append(def.fields[i]).append("\n");
      if (values) out.append(detail.fields[i]).append("\n");
    }
  }
  return kDsOk;
}

// Stores definitions and converts details in input order, so a definition must come before its
// details. Other records are skipped but still counted, and the first refusal ends the run.
int DsConverter::Run(std::FILE* in, std::string& out, std::string& message) {
  DsInput input(in);
  DsRecord record;
  bool tooLong = false;
  for (int number = 1; DsReadRecord(input, record, tooLong); ++number) {
    record.number = number;
    const std::string& name = record.fields[0];
    if (EndsWith(name, "DEF")) {
      defs_.Add(record);
    } else if (EndsWith(name, "DET")) {
      // The first nine characters and an F turn JOBXXXXDET into JOBXXXXDEF.
      const DsRecord* def = defs_.Find(name.substr(0, 9) + "F");
      if (def == nullptr) continue;  // a detail without its definition
      if (int rc = Detail(record, *def, out, message); rc != kDsOk) return rc;
    }
  }
  // The loop ends alike at the end of the input, on an oversized record and on a read error, so
  // the cause is sorted out here.
  if (tooLong) {
    message = "a record runs past 16 MiB";
    return kDsRefused;
  }
  if (std::ferror(in)) {
    message = "the input cannot be read";
    return kDsOpenFailed;
  }
  return kDsOk;
}
