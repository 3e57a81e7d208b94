// Page trailers per language and the page set-up caches.
//
// PCL XL page set-up record block (in the form stream at the page's content offset):
//   OFFSET  SIZE  DESCRIPTION
//        0     8  decimal text: the length L of what follows
//        8     1  record count c
//        9     -  c records: type (1 byte), length n (1 byte), n bytes of data
//   type 0 duplex, 1 media source (value in its second byte), 3 media size (attribute
//   bytes as the BeginPage operator takes them), 4 a decimal unit setting; others ignored.
#include "printagent/drivers/page_end.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/label_state.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/overlay_data.h"
#include "printagent/drivers/page_start.h"
#include "printagent/drivers/pclxl_encoder.h"
#include "printagent/drivers/text_output.h"
#include "printagent/merge/im_stream.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/merge/variables.h"
#include "runtime/log.h"

namespace drivers {

namespace {

std::string Opt(const OptText& t) { return t.value_or(""); }

// A form template formatted with integer arguments; "" (after -3040) when it does not
// take them.
std::string FilledTemplate(const FormBlob& blob, std::initializer_list<TemplateArg> args, const char* what) {
  if (!blob.present) return {};
  return FillFormTemplate(blob.bytes, args, what).value_or("");
}

}  // namespace

int WriteTecCommand(const char* command) {
  TextHolder format = std::string("@DOCVAR:TEC_Cmd_Format.");
  SubstituteVarsQuiet(format);
  if (std::atoi(format.value_or("").c_str()) != 0) {
    std::string cmd = "\x1b";
    cmd += command;
    cmd += '\n';
    cmd += '\0';
    return WriteOutputText(cmd);
  }
  return WriteOutputText(std::string("{") + command + "|}");
}

int WriteTecPageEnd() {
  JobState& j = Job();
  std::string cmd = FilledTemplate(j.loadedForm.pageEnd, {TemplateArg::Int(j.active.ncopies)}, "page-end data");
  // The printer reads a 22-byte command; a longer text is cut, a shorter one goes as it is.
  if (cmd.size() > 22) cmd.resize(22);
  return WriteOutputText(cmd);
}

int PrintPageGlobalFields() {
  JobState& j = Job();
  FormPage* p = CurrentFormPage();
  if (p == nullptr) return 0;
  // Each value starts on its field's first line, as a ^field selection starts it, not on
  // the line the field printed last stopped at; the field's line state comes back after.
  const int saved = j.curfield;
  const int savedLine = j.fieldPosition[0];
  const int savedPending = j.fieldlines;
  auto restore = [&] {
    j.curfield = saved;
    j.fieldPosition[0] = savedLine;
    j.fieldlines = savedPending;
  };
  for (std::size_t f = 0; f < p->fields.size(); ++f) {
    if (!IsGlobalPoolName(p->fields[f].nameId)) continue;
    const char* name = StrPoolGet(p->fields[f].nameId);
    std::string value;
    if (GetGlobalVar(name, value) != 0) continue;
    j.curfield = static_cast<int>(f);
    j.fieldPosition[0] = -1;
    j.fieldlines = 0;
    TextHolder holder = value;
    if (int r = ::OutputField(holder, nullptr); r < 0) {
      restore();
      return r;
    }
  }
  restore();
  return 0;
}

void FreeDuplexCache() { Drivers().caches.duplex.reset(); }

void FreeTrayCaches() {
  PageSetupCaches& c = Drivers().caches;
  c.paperSource.reset();
  c.outputBin.reset();
}

void FreePageFormatCaches() {
  PageSetupCaches& c = Drivers().caches;
  c.pageSize.reset();
  c.pageLength.reset();
  c.verticalMotion.reset();
  c.topMargin.reset();
  c.orientation.reset();
}

int SendIfChanged(const std::string& primary, const std::string& fallback, std::optional<std::string>& cache) {
  if (Job().outputSuppressed != 0) return -99;
  const std::string& text = !primary.empty() ? primary : fallback;
  if (text.empty()) return -99;
  if (cache && *cache == text) return -99;
  cache = text;
  return WriteOutputText(text) == 0 ? 0 : -99;
}

void SendPageSetup(int page) {
  JobState& j = Job();
  DriverState& d = Drivers();
  if (d.pageSetupKeptForJob) return;
  if (j.OutputLanguage == kLangPCLXL) {
    PCLXLBeginPage(page);
    return;
  }
  PageSetupCaches& c = d.caches;
  const MergeOptions& a = j.active;
  // The page's own strings are the set-up commands cut out of its overlay.
  const PageSetupStrings& s = PageSetupOf(page);
  if (j.OutputLanguage == kLangPostScript && (j.deviceFlags & kFlagPSStructuredOverlay)) {
    SendIfChanged(Opt(a.zSDuplexOption), "", c.duplex);
    SendIfChanged(Opt(a.zSTrayIn), s.tray, c.paperSource);
    SendIfChanged(s.pageSize, "", c.pageSize);
    SendIfChanged(s.orientation, "", c.orientation);
    return;
  }
  SendIfChanged(Opt(a.zSTrayIn), s.tray, c.paperSource);
  SendIfChanged(s.pageSize, "", c.pageSize);
  SendIfChanged(s.pageLength, "", c.pageLength);
  SendIfChanged(Opt(a.zSTrayOut), "", c.outputBin);
  if (SendIfChanged(s.orientation, "", c.orientation) == 0) {
    // A new orientation resets the printer's vertical motion and top margin.
    c.verticalMotion.reset();
    c.topMargin.reset();
  }
  SendIfChanged(s.motion, "", c.verticalMotion);
  SendIfChanged(s.topMargin, "", c.topMargin);
  SendIfChanged(Opt(a.zSDuplexOption), "", c.duplex);
}

int PCLXLBeginPage(int page) {
  JobState& j = Job();
  DriverState& d = Drivers();
  if (page < 0 || static_cast<std::size_t>(page) >= j.formpages.size()) return 0;
  const FormPage& p = j.formpages[static_cast<std::size_t>(page)];
  const int64_t saved = ImFtell();
  std::string block;
  bool ok = false;
  if (p.dataOffset > 0 && ImFseek(p.dataOffset, 0) == 0) {
    char len[9] = {};
    if (MdfReadExact(len, 8)) {
      const long n = std::strtol(len, nullptr, 10);
      const int64_t left = ImFsize() - ImFtell();
      if (n > 0 && n <= left && n <= (1 << 20)) {
        block.resize(static_cast<std::size_t>(n));
        ok = MdfReadExact(block.data(), block.size());
      }
    }
  }
  if (saved >= 0) ImFseek(saved, 0);
  if (!ok) return 0;
  PageSetupCaches& c = d.caches;
  std::string attrs;
  PutUByte(attrs, static_cast<uint8_t>(p.orientation >= 1 && p.orientation <= 3 ? p.orientation : 0));
  PutAttr(attrs, kXAOrientation);
  const auto count = static_cast<uint8_t>(block[0]);
  std::size_t pos = 1;
  bool mediaSize = false;
  bool duplexRecord = false;
  bool mediaSource = false;
  // The job's duplex option (as PCL 5 and PostScript take it): DuplexPageMode, 1 vertical
  // binding (long edge) or 0 horizontal binding (short edge), or SimplexPageMode,
  // whenever it changes; whether the page has a set-up record for it or not.
  const bool duplexOption = !IsUnsetText(j.active.zSDuplexOption);
  auto putDuplexOption = [&] {
    const int v = std::max(0, std::atoi(j.active.zSDuplexOption->c_str()));
    if (v == d.lastPCLXLDuplex) return;
    d.lastPCLXLDuplex = v;
    PutUByte(attrs, v == 1 ? 1 : 0);
    PutAttr(attrs, v == 1 || v == 2 ? kXADuplexPageMode : kXASimplexPageMode);
  };
  for (int i = 0; i < count && pos + 2 <= block.size(); ++i) {
    const auto type = static_cast<uint8_t>(block[pos]);
    const auto n = static_cast<uint8_t>(block[pos + 1]);
    pos += 2;
    if (pos + n > block.size()) break;  // a record past the block's end: ignored
    std::string data = block.substr(pos, n);
    pos += n;
    duplexRecord = duplexRecord || type == 0;
    switch (type) {
      case 0: {
        if (duplexOption) {
          putDuplexOption();
        } else if (!c.duplex || *c.duplex != data) {
          c.duplex = data;
          attrs += data;
        }
        break;
      }
      case 1:
        mediaSource = true;
        if (!IsUnsetText(j.active.zSTrayIn) && data.size() >= 2)
          data[1] = static_cast<char>(std::max(0, std::atoi(j.active.zSTrayIn->c_str())) & 0xFF);
        if (!c.paperSource || *c.paperSource != data) {
          c.paperSource = data;
          attrs += data;
        }
        break;
      case 3:
        c.pageSize = data;
        attrs += data;
        mediaSize = true;
        break;
      case 4:
        SetPCLXLUnits(data.c_str());
        break;
      default:
        break;
    }
  }
  // A tray option on a page without a media-source record selects the tray all the same,
  // with the attribute that record would carry (ubyte tray, MediaSource).
  if (!mediaSource && !IsUnsetText(j.active.zSTrayIn)) {
    std::string data;
    PutUByte(data, static_cast<uint8_t>(std::max(0, std::atoi(j.active.zSTrayIn->c_str())) & 0xFF));
    PutAttr(data, kXAMediaSource);
    if (!c.paperSource || *c.paperSource != data) {
      c.paperSource = data;
      attrs += data;
    }
  }
  if (!mediaSize && c.pageSize) attrs += *c.pageSize;
  if (duplexOption && !duplexRecord) putDuplexOption();
  PutByte(attrs, kXLBeginPage);
  WriteOutputText(attrs);
  std::string gs;
  PutSInt16XY(gs, p.originX, p.originY);
  PutAttr(gs, kXAPageOrigin);
  PutByte(gs, kXLSetPageOrigin);
  PutUByte(gs, 1);
  PutAttr(gs, kXAFillMode);
  PutByte(gs, kXLSetFillMode);
  PutUByte(gs, 1);
  PutAttr(gs, kXAClipMode);
  PutByte(gs, kXLSetClipMode);
  PutUByte(gs, 1);
  PutAttr(gs, kXAColorSpace);
  PutByte(gs, kXLSetColorSpace);
  PutUByte(gs, 0);
  PutAttr(gs, kXAGrayLevel);
  PutByte(gs, kXLSetPenSource);
  PutUByte(gs, 0);
  PutAttr(gs, kXASolidLine);
  PutByte(gs, kXLSetLineDash);
  WriteOutputText(gs);
  return 1;
}

int EndPage(int nextPage) {
  JobState& j = Job();
  if (int g = PrintPageGlobalFields(); g < 0) return g;
  const LoadedForm& lf = j.loadedForm;
  const int lang = j.OutputLanguage;
  const int copies = j.active.ncopies;
  int r = 0;
  switch (lang) {
    case kLangWindows:
    case kLangWindowsFormFonts:
      r = ::WindowsEndPage();
      break;
    case kLangPCLXL: {
      std::string cmd;
      if (copies > 1) {
        PutUInt16(cmd, static_cast<uint16_t>(copies));
        PutAttr(cmd, kXAPageCopies);
      }
      PutByte(cmd, kXLEndPage);
      r = WriteOutputText(cmd);
      break;
    }
    case kLangZPLStored:
      r = ZPLCopyControls();
      if (r == 0 && lf.epilogue.present) r = WriteOutputText(FilledTemplate(lf.epilogue, {}, "label print command"));
      break;
    case kLangEPLStored:
      r = WriteOutputText(FilledTemplate(lf.printTemplate, {TemplateArg::Int(copies)}, "end-of-page data"));
      if (r == 0) ClearVarScope(0);  // the GLOBAL variables belong to the page
      break;
    case kLangTEC:
      if (j.active.quiet != 1) {
        r = WriteTecPageEnd();
        if (r == 0) r = WriteTecCommand("C");
      }
      ::TECReadPageVars();
      break;
    case kLangPDF:
      r = j.active.datamode == 3 ? WriteOutputText(" ET\r\n") : WriteOutputText(lf.pageEnd.bytes);
      break;
    default:
      r = WriteOutputText(lf.pageEnd.bytes);
      break;
  }
  if (r != 0) return r;
  if (lang == kLangPostScript && (j.deviceFlags & kFlag400))
    if (int w = WriteOutputText("%%PageTrailer\r\n"); w != 0) return w;
  Drivers().pageOpen = false;
  ::RestorePageOffsets();
  // The label print commands; their results do not end the page.
  switch (lang) {
    case kLangMPCL:
      WriteOutputText(FilledTemplate(lf.printTemplate, {TemplateArg::Int(nextPage), TemplateArg::Int(copies)},
                                "end-of-page data"));
      WriteOutputText(lf.epilogue.bytes);
      break;
    case kLangDPL:
      WriteOutputText(FilledTemplate(lf.printTemplate, {TemplateArg::Int(copies)}, "end-of-page data"));
      WriteOutputText(lf.epilogue.bytes);
      break;
    case kLangIPL:
      WriteOutputText("\x02R\x03\r\n\x02\x1bG" + std::to_string(label::State().iplFormat) + "\x03\r\n");
      WriteOutputText(FilledTemplate(lf.printTemplate, {TemplateArg::Int(copies)}, "end-of-page data"));
      WriteOutputText(lf.epilogue.bytes);
      break;
    default:
      break;
  }
  (void)FilledTemplate;
  return BeginPage(nextPage, 0);
}

}  // namespace drivers
