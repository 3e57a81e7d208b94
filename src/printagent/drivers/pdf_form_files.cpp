#include "printagent/drivers/pdf_form_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "port/tempfile.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/merge/engine_utils.h"
#include "runtime/log.h"

namespace drivers {

namespace {

PdfFormResources& Forms() { return Drivers().pdfForms; }

int ReportFileError(const std::string& path) {
  MsgReportStr2(-277, path.c_str(), std::strerror(errno));
  return -99;
}

// A new empty file for resources; its index in the list, or nothing (reported).
std::optional<std::size_t> NewFile() {
  PdfFormResources& f = Forms();
  std::optional<port::TempFile> file = port::TempFile::Create("", "QVR");
  if (!file) {
    MsgReportStr2(-277, (port::TempDirectory() + "/QVRXXXXXX").c_str(), std::strerror(errno));
    return std::nullopt;
  }
  // The job's temporary files take it too, so that a job that fails before the PDF is
  // written leaves nothing behind.
  f.files.push_back(file->Keep());
  AddTempFile(f.files.back());
  return f.files.size() - 1;
}

// The file of the form being ended: the first form has the job's first file, made when it
// began; any other gets a new one.
std::optional<std::size_t> FileOfOpenForm() {
  PdfFormResources& f = Forms();
  if (f.next == 1) return 0;
  return NewFile();
}

// Opens an empty file of the list for writing. "r+" rather than "w": the file was just
// made, and truncating it would make the file system write it out when it is closed.
port::File OpenForWriting(std::size_t index) { return port::File::Open(Forms().files[index], "r+b"); }

void NoteFile(std::size_t index) {
  PdfFormResources& f = Forms();
  const uint32_t key = f.next - 1;
  const auto file = static_cast<uint32_t>(index);
  if (f.runs.empty() || f.runs.back().second != file) f.runs.emplace_back(key, file);
}

}  // namespace

bool PdfFormResourcesOpen() { return Forms().open; }

int BeginPdfFormResources(std::string& key) {
  if (int r = EndPdfFormResources(); r < 0) return r;
  PdfFormResources& f = Forms();
  if (f.files.empty() && !NewFile()) return -18;
  key = f.next == 0 ? f.files[0] : f.files[0] + "." + std::to_string(f.next);
  ++f.next;
  f.open = true;
  f.held.clear();
  return 0;
}

int WritePdfFormResources(const void* bytes, std::size_t n) {
  PdfFormResources& f = Forms();
  if (!f.open) return -99;
  if (!f.spill && f.held.size() + n <= kHeldFormResources) {
    f.held.append(static_cast<const char*>(bytes), n);
    return 0;
  }
  if (!f.spill) {
    std::optional<std::size_t> index = FileOfOpenForm();
    if (!index) return -99;
    f.spillFile = *index;
    f.spill = OpenForWriting(*index);
    if (!f.spill || !f.spill.Write(f.held)) return ReportFileError(f.files[*index]);
    f.held.clear();
  }
  // The first failure says why; the stream's error stays set for the end of the form.
  const bool failedBefore = std::ferror(f.spill.get()) != 0;
  if (!failedBefore && std::fwrite(bytes, 1, n, f.spill.get()) == n) return 0;
  if (!failedBefore) ReportFileError(f.files[f.spillFile]);
  return -99;
}

int EndPdfFormResources() {
  PdfFormResources& f = Forms();
  if (!f.open) return 0;
  f.open = false;
  if (f.spill) {
    const bool failedBefore = std::ferror(f.spill.get()) != 0;
    const bool closed = f.spill.Close();
    f.spill = port::File{};
    if (!closed) return failedBefore ? -99 : ReportFileError(f.files[f.spillFile]);
    f.lastKnown = false;
    NoteFile(f.spillFile);
    return 0;
  }
  if (f.lastKnown && f.held == f.last) {
    NoteFile(f.lastFile);
    return 0;
  }
  std::optional<std::size_t> index = FileOfOpenForm();
  if (!index) return -99;
  port::File out = OpenForWriting(*index);
  if (!out || !out.Write(f.held) || !out.Close()) return ReportFileError(f.files[*index]);
  f.last.swap(f.held);
  f.lastFile = *index;
  f.lastKnown = true;
  NoteFile(*index);
  return 0;
}

std::string PdfFormResourceFile(std::string_view key) {
  const PdfFormResources& f = Forms();
  if (f.files.empty() || f.runs.empty()) return std::string(key);
  const std::string& first = f.files[0];
  uint32_t number = 0;
  if (key != first) {
    if (key.size() <= first.size() + 1 || key.substr(0, first.size()) != first || key[first.size()] != '.')
      return std::string(key);
    uint64_t n = 0;
    for (char c : key.substr(first.size() + 1)) {
      if (c < '0' || c > '9' || n > UINT32_MAX) return std::string(key);
      n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    if (n > UINT32_MAX) return std::string(key);
    number = static_cast<uint32_t>(n);
  }
  if (number >= f.next || (f.open && number == f.next - 1)) return std::string(key);
  auto run = std::upper_bound(f.runs.begin(), f.runs.end(), number,
                              [](uint32_t n, const std::pair<uint32_t, uint32_t>& r) { return n < r.first; });
  return f.files[(run - 1)->second];
}

void RemovePdfFormResourceFiles() {
  PdfFormResources& f = Forms();
  f.spill = port::File{};
  for (const std::string& name : f.files) port::RemoveFile(name);
  f = PdfFormResources{};
}

}  // namespace drivers
