// The PDF writer's pass over any preparation text: no crash, hang or unbounded allocation,
// and the same PDF, or the same failure, whether the scanner takes content, record lines
// and bodies from a large buffer in runs or reads around them a few bytes at a time (a
// buffer of 3 bytes ends in every place a run, a record name or a form name can stand).
//
// A FORM record's resource file is looked for in the working directory: the target's own
// directory while a pass runs (only then, so that a relative corpus path stays valid),
// where it leaves one form ("f": header, encoding, a font and an overlay), and which goes
// at exit; an input that names a device (a form resource file that would never end) is
// passed over.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "port/file.h"
#include "port/testing/fuzz_scratch_dir.h"
#include "printagent/drivers/pdf_form_files.h"
#include "printagent/drivers/pdf_writer.h"
#include "runtime/log.h"

namespace {

bool WriteFile(const std::string& path, std::string_view bytes) {
  port::File f = port::File::Open(path, "wb");
  if (!f) return false;
  f.Write(bytes);
  return f.Close();
}

std::string ReadFile(const std::string& path) {
  std::string text;
  port::File f = port::File::Open(path, "rb");
  if (!f) return text;
  char piece[65536];
  std::size_t n;
  while ((n = std::fread(piece, 1, sizeof piece, f.get())) > 0) text.append(piece, n);
  return text;
}

std::string Body(std::string_view kind, std::string_view body, std::string_view more = "") {
  std::string line = "![" + std::string(kind) + "] " + std::to_string(body.size());
  if (!more.empty()) line += " " + std::string(more);
  return line + "\n" + std::string(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string dir = [] {
    LogInit("fuzz");
    const std::string made = qvtest::FuzzScratchDir("qvfuzz-pdf");
    const std::string ops = "0 0 1 rg 36 36 100 50 re f\n";
    WriteFile(made + "/f", Body("HEDR", "%PDF-1.4\n%Vorlane PDF Support Version 2.3.0\n") +
                       Body("ENCD", "2 0 obj\n<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>\nendobj\n") +
                       Body("FONT", "/Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding 2 0 R\n", "/F1") +
                       Body("XOBJ",
                            "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Name /Fm0001 /Length " +
                                std::to_string(ops.size()) + ">>\r\nstream\r\n" + ops + "endstream\r\n",
                            "/Fm0001"));
    return made;
  }();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.find("/dev") != std::string_view::npos || input.find("/proc") != std::string_view::npos ||
      input.find("/sys") != std::string_view::npos)
    return 0;
  if (!WriteFile(dir + "/prep", input)) return 0;

  const qvtest::FuzzWorkingDir there(dir);
  pdf::PDFPassSettings s;
  s.prepFileName = dir + "/prep";
  s.pdfFileName = dir + "/out.pdf";
  s.bufferSize = 16384;
  const int runs = pdf::PDFWritePass(s);
  const std::string byRuns = ReadFile(s.pdfFileName);
  ::unlink(s.pdfFileName.c_str());
  drivers::RemovePdfFormResourceFiles();

  s.bufferSize = 3;
  const int byBytes = pdf::PDFWritePass(s);
  const std::string small = ReadFile(s.pdfFileName);
  ::unlink(s.pdfFileName.c_str());
  drivers::RemovePdfFormResourceFiles();
  if (runs != byBytes || byRuns != small) std::abort();
  return 0;
}
