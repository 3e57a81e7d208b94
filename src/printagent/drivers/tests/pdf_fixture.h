// PDF writer tests: a temporary directory, a log that records every message with its
// number, builders for preparation and form resource files, and the outside checkers
// (qpdf, poppler, Ghostscript) run from PATH.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "printagent/drivers/pdf_writer.h"
#include "runtime/log.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"
#include "runtime/symset.h"
#include "runtime/tests/temp_dir_test.h"

class PdfTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::string messages = "[Messages]\n";
    namespace fs = std::filesystem;
    const fs::path drivers = fs::path(QV_SOURCE_DIR);
    messages += Read((drivers / "messages" / "pdf.msg").string());
    for (const auto& e : fs::directory_iterator(drivers.parent_path().parent_path() / "runtime" / "messages"))
      messages += Read(e.path().string());
    ProfileSetFile(Write("qvmerge.ini", messages));
    LogInit("PdfTest");
    LogSetFile(Path("pdf.log"));
    LogSetVerbosity(-1000);
    SymSetInit((std::string(QV_SHARE_DIR) + "/VorlKeys.ini").c_str(), nullptr, 0, 1, 0);
  }
  void TearDown() override {
    SymSetTerm();
    ProfileFreeCache();
    LogClose();
    NVListFree(nullptr);
    TempDirTest::TearDown();
  }

  std::string LogText() const { return Read(Path("pdf.log")); }
  bool Reported(int n) const { return LogText().find("[" + std::to_string(n) + "]") != std::string::npos; }

 public:
  // A record line, and a record whose first argument is the length of its body.
  static std::string Rec(const std::string& kind, const std::string& args = "") {
    return "![" + kind + "]" + (args.empty() ? "" : " " + args) + "\n";
  }
  static std::string Body(const std::string& kind, const std::string& body, const std::string& more = "") {
    return "![" + kind + "] " + std::to_string(body.size()) + (more.empty() ? "" : " " + more) + "\n" + body;
  }

  // The pieces of a compiled form's PDF data.
  static std::string Header() { return Body("HEDR", "%PDF-1.4\n%Vorlane PDF Support Version 2.3.0\n"); }
  static std::string Encoding() {
    return Body("ENCD", "2 0 obj\n<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>\nendobj\n");
  }
  static std::string Helvetica(const std::string& name = "/F1") {
    return Body("FONT", "/Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding 2 0 R\n", name);
  }
  // A form XObject drawing a filled box, named FmNNNN.
  static std::string FormXObject(const std::string& name, const std::string& ops = "0 0 1 rg 36 36 100 50 re f\n") {
    return Body("XOBJ",
                "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Name /" + name + " /Length " +
                    std::to_string(ops.size()) + ">>\r\nstream\r\n" + ops + "endstream\r\n",
                "/" + name);
  }
  // One page with the form's overlay and a text field.
  static std::string Page(const std::string& form, const std::string& field, const std::string& text,
                          const std::string& overlay = "Fm0001") {
    return Rec("PAGE", "0 0 612 792") + "1 0 0 -1 0 792 cm\r\n" +
           (overlay.empty() ? std::string() : "![PREF] 0000000000 " + overlay + " " + form + "\r\n") + "![FELD] " +
           field + " 5 \nBT 1 0 0 -1 72 100 Tm /F1 12 Tf\r\n(" + text + ") Tj ET\r\n" + Rec("PGCT");
  }

 protected:
  // A form resource file and the FORM record that names it.
  std::string Form(const std::string& name, const std::string& resources) {
    std::string file = Write("QVR" + name + std::to_string(++forms_), resources);
    return Rec("FORM", name + " " + file);
  }
  // The usual form: header, encoding, Helvetica and one overlay.
  std::string StandardForm(const std::string& name = "invoice") {
    return Form(name, Header() + Encoding() + Helvetica() + FormXObject("Fm0001"));
  }

  pdf::PDFPassSettings Settings(const std::string& prep) {
    pdf::PDFPassSettings s;
    s.prepFileName = Write("QVMprep", prep);
    s.pdfFileName = Path("out.pdf");
    return s;
  }
  int Pass(const std::string& prep) { return pdf::PDFWritePass(Settings(prep)); }

  // Runs a command line (test input only) and gives its exit status and output.
  static int RunTool(const std::string& command, std::string* output = nullptr) {
    std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    int status = ::pclose(p);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // qpdf --check passes without warnings.
  static void ExpectValidPdf(const std::string& path) {
    std::string out;
    int rc = RunTool("qpdf --check '" + path + "'", &out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("No syntax or stream encoding errors found"), std::string::npos) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
  }
  static std::string Tool(const std::string& command) {
    std::string out;
    int rc = RunTool(command, &out);
    EXPECT_EQ(rc, 0) << command << "\n" << out;
    return out;
  }

  int forms_ = 0;
};
