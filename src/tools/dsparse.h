// The data stream parsing tool (dsparse): tab-separated records with their own
// definition records turned into a field-nominated data file (job card, forms, groups,
// fields, globals), or into a readable list of the fields.
//
// Input: text lines; a record ends with a line whose last characters are a tab and the
// line end, a line that does not end so runs on into the next (its line end kept in the
// value). Lines "^job qvparse" are passed over. Fields are tab-separated (at most 255),
// field 0 the record's name:
//
//   record name        kind
//   ...DEF             a definition: the field names of the details that use it
//   ...DET             a detail: values for the field names of the definition named by
//                      its first 9 characters and "F" (JOBXXXXDET uses JOBXXXXDEF)
//     JOBXXXXDET       the job card: COPIES, COLLATE, IS_LABELPRINTJOB, ARG... options
//     FORMXXXDET       FORM: the form (FormPath's NAME_USER.mdf when it exists, NAME.mdf)
//     STATICXDET       static definitions (^define)
//     HDR...           globals (^global)
//     any other        a group of fields (^group, ^field)
//   anything else      passed over
//
// Text that would land on a command line of the output is refused, naming the record:
// a job-card value or a name with a line end, a value line beginning with the command
// prefix '^', and COPIES above 99. FORM values are taken as base names.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kDsOk = 0;
inline constexpr int kDsOpenFailed = 10;
inline constexpr int kDsBadArguments = 161;
inline constexpr int kDsRefused = 162;
inline constexpr int kDsWriteFailed = 505;

struct DsRecord {
  std::vector<std::string> fields;  // [0] the name
  int number = 0;                   // 1-based, in the input
};

// The input's lines, read in blocks.
class DsInput {
 public:
  explicit DsInput(std::FILE* f) : f_(f) {}
  // One line with its line end (CR LF made LF); false at the end of the input. A line
  // without an end stops growing past limit characters.
  bool ReadLine(std::string& line, std::size_t limit);
  bool failed() const { return std::ferror(f_) != 0; }

 private:
  std::FILE* f_;
  char block_[65536];
  std::size_t pos_ = 0, len_ = 0;
};

// Reads the next record; false at the end of the input, or with tooLong set when a
// record runs past 16 MiB.
bool DsReadRecord(DsInput& in, DsRecord& record, bool& tooLong);

// The definition table: 101 buckets by the name's hash, a later definition of a name in
// place of the earlier.
class DsDefinitions {
 public:
  static unsigned Hash(std::string_view name);
  void Add(DsRecord record);
  const DsRecord* Find(std::string_view name) const;

 private:
  std::vector<DsRecord> buckets_[101];
};

struct DsOptions {
  bool stripPort = false;
  bool fieldsOnly = false;
  std::string formPath;  // the directory of compiled forms
  // Whether a printer (with its port) collates copies itself; the queue's answer by
  // default.
  std::function<bool(const std::string& printer, const std::string& port)> printerCollates;
};

// The converter over a whole input. Output goes to out; Run returns the status and sets
// message.
class DsConverter {
 public:
  explicit DsConverter(DsOptions options) : options_(std::move(options)) {}
  int Run(std::FILE* in, std::string& out, std::string& message);
  int copies() const { return copies_; }
  const std::string& userFormType() const { return userFormType_; }

 private:
  int Detail(const DsRecord& detail, const DsRecord& def, std::string& out, std::string& message);
  int Job(const DsRecord& detail, const DsRecord& def, std::string& out, std::string& message);
  int Form(const DsRecord& detail, const DsRecord& def, std::string& out, std::string& message);
  DsOptions options_;
  DsDefinitions defs_;
  int copies_ = 1;
  std::string userFormType_;
  std::string lastForm_;
  bool anyForm_ = false;
};

// The printer and port of an ARGPRINTER value, and the value as written with -stripport.
struct DsPrinter {
  std::string name;
  std::string port;
  std::string written;
};
DsPrinter DsParsePrinter(std::string_view value, bool stripPort);

// The run on the command line: the status.
int DsParseMain(int argc, char** argv);
