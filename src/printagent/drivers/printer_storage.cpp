/*
 * Builds the commands that keep overlays on the printer's own disk, for PCL and PostScript. A
 * stored form takes BeginStoredFormDownload, then the overlay bytes, then EndStoredFormDownload,
 * with the same job language and device flags throughout, because the end call closes the frame or
 * file that the begin call opened. For PostScript the end call also defines the procedure that
 * later draws the form. Each writer takes the language, flags and volume numbers from the shared
 * job state, and a negative result is a failed write.
 */
#include "printagent/drivers/printer_storage.h"

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/merge/jobstate.h"

namespace drivers {

namespace {

// Positive results become 0, so callers can treat anything other than 0 as a failure.
int WriteStorage(const std::string& text) {
  const int r = WriteOutputText(text);
  return r < 0 ? r : 0;
}

const std::string& DiskVolume() { return Job().active.fixeddiskVolumeNumber; }

// The volume digit in PostScript storage paths: only with device flag 0x100.
std::string PSVolume(const std::string& digit) { return (Job().deviceFlags & kFlag100) ? digit : std::string(); }

std::string Number(int64_t n) {
  std::string s;
  AppendInt(s, n);
  return s;
}

}  // namespace

std::string PCLMacroAssociation(int macroNumber) {
  const std::string digits = Number(macroNumber);
  // The ESC&n count covers the 0x05 byte as well as the digits: macro 123 gives ESC&f123Y ESC&n4W
  // 0x05 123.
  return "\x1b&f" + digits + "Y\x1b&n" + Number(static_cast<int64_t>(digits.size()) + 1) + "W\x05" + digits;
}

int InitPrinterVolume() {
  const JobState& j = Job();
  if (j.OutputLanguage == kLangPCL && !(j.deviceFlags & kFlag200))
    return WriteStorage("\x1b%-12345X@PJL FSINIT VOLUME=\"" + DiskVolume() + ":\"\r\n@PJL ENTER LANGUAGE=PCL\r\n");
  if (j.OutputLanguage == kLangPostScript)
    return WriteStorage("(%disk" + PSVolume(DiskVolume()) + "%) <</LogicalSize 0 /InitializeAction 1>> setdevparams\r\n");
  return 0;
}

int BeginStoredFormDownload(int macroNumber, int64_t size) {
  const JobState& j = Job();
  const std::string n = Number(macroNumber);
  // The file stays open under the name handle for the overlay bytes, and the << written here is
  // closed by the >> of EndStoredFormDownload.
  if (j.OutputLanguage == kLangPostScript)
    return WriteStorage("(%disk" + PSVolume(DiskVolume()) + "%Resource/Form/vorlane_" + n +
                 ") (w) file /handle exch def\r\nhandle (<<) writestring\r\n");
  if (j.OutputLanguage != kLangPCL) return 0;
  if (j.deviceFlags & kFlag8000)
    return WriteStorage("\x1b%-12345X\x1b\x01\x02MACRODDC," + n + ",\x03\x1b%-12345X\x1b\x01\x02MACROLDC," + n + "," +
                 Number(size) + ",");
  // The first folder is always made on volume 0, as the printers expect.
  return WriteStorage("\x1b%-12345X@PJL FSMKDIR NAME=\"0:\\pcl\"\r\n@PJL FSMKDIR NAME=\"" + DiskVolume() +
               ":\\pcl\\macros\"\r\n@PJL FSDOWNLOAD FORMAT:BINARY SIZE=" + Number(size) + " NAME=\"" + DiskVolume() +
               ":\\pcl\\macros\\" + n + "\"\r\n");
}

int EndStoredFormDownload(int macroNumber) {
  const JobState& j = Job();
  if (j.OutputLanguage == kLangPCL) {
    // Ends the MACROLDC frame, which BeginStoredFormDownload left open after the size.
    if (j.deviceFlags & kFlag8000) return WriteStorage("\x03");
    std::string text = "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n";
    if (j.bUseAssociateTable || (j.deviceFlags & kFlag100)) text += PCLMacroAssociation(macroNumber);
    return WriteStorage(text);
  }
  if (j.OutputLanguage == kLangPostScript) {
    const std::string n = Number(macroNumber);
    // Running the finished file defines the Form resource and leaves it on the operand stack. The
    // file must be closed before anything can run it.
    if (int r = WriteStorage("handle (>> /vorlane_" + n + " exch /Form defineresource) writestring\r\nhandle closefile\r\n");
        r != 0)
      return r;
    return DefinePSFormProcedure(j.deviceFlags, macroNumber);
  }
  return 0;
}

int DefinePSFormProcedure(uint32_t deviceFlags, int macroNumber) {
  const bool volumes = (deviceFlags & kFlag100) != 0;
  const std::string disk = volumes ? DiskVolume() : std::string();
  const std::string flash = volumes ? Job().active.flashmemVolumeNumber : std::string();
  const std::string n = Number(macroNumber);
  // Status 2 from resourcestatus means the form is not yet in printer memory, so its file is run
  // from disk and, if that stops with an error, from flash. Otherwise findresource fetches it.
  // Both ways leave the form dictionary for execform; an unknown form draws nothing.
  return WriteStorage("/vorlmacro_" + n + " {/vorlane_" + n + " /Form resourcestatus {pop 2 eq { { (%disk" + disk +
               "%Resource/Form/vorlane_" + n + ") run} stopped { pop (%flash" + flash + "%Resource/Form/vorlane_" + n +
               ") run } if } {/vorlane_" + n + " /Form findresource}ifelse execform}if}bind def\r\n");
}

int PCLSendStorageMode(char modeByte) {
  const JobState& j = Job();
  if (j.OutputLanguage != kLangPCL || (j.deviceFlags & (kFlag8000 | kFlag200))) return 0;
  std::string text = "\x1b[K";
  text += '\x03';
  // Zero bytes are added as single characters, because appending a C string would stop at the
  // zero.
  text += '\x00';
  text += "\x06\xc0";
  text += '\x00';
  text += modeByte;
  return WriteStorage(text);
}

int PCLSendModeF() { return PCLSendStorageMode('F'); }
int PCLSendMode1() { return PCLSendStorageMode('1'); }
int PCLSendMode2() { return PCLSendStorageMode('2'); }

}  // namespace drivers
