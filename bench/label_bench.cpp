// Label printers: 100,000 printer-resident barcode commands per label language, and a
// 4 x 6 inch label image at 203 and 300 dpi through the ZPL ^GFA, IPL and TEC writers,
// all written to a file through the real driver. Reported: commands per second; image
// MB/s of source raster and, for ZPL, the compressed size over the plain hexadecimal.
#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "port/tempfile.h"
#include "printagent/drivers/device_driver.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/image_output.h"
#include "printagent/drivers/label_fields.h"
#include "printagent/drivers/label_images.h"
#include "printagent/drivers/output_channel.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/resident_barcodes.h"
#include "printagent/merge/jobstate.h"
#include "printagent/render/image_row.h"

namespace {

constexpr int kLabelCommands = 100000;

// Starts a fresh one-page, one-field job and opens its output. The page is 4 x 6 inches in dots:
// 812 x 1218 at 203 dpi, 1200 x 1800 at 300. The caller must finish with CloseOutputDestination
// and then FreeJobState, as both loops below do.
void SetUpLabelJob(int lang, int dpi, const std::string& out) {
  // These four resets clear what the previous round left in the job, driver, label and barcode
  // counters, so every round starts from the same state. They come before any field is set, since
  // the settings below would otherwise be lost.
  InitJobState();
  ResetDriverJobState();
  label::ResetLabelState();
  drivers::ResetResidentBarcodeCounters();
  JobState& j = Job();
  j.OutputLanguage = lang;
  j.xdpi = j.ydpi = dpi;
  j.formpages.resize(1);
  j.formpages[0].printWidth = 4 * dpi;
  j.formpages[0].printHeight = 6 * dpi;
  j.formpages[0].pageHeight = 6 * dpi;
  j.formpages[0].fields.resize(1);
  j.curpage = 0;
  j.curfield = 0;
  // Slot 0 keeps its defaults; only slot 1 is filled in. Its ZPL descriptor repeats the two sizes,
  // height 30 and width 20.
  j.regularFonts.resize(2);
  j.regularFonts[1].charWidth = 20;
  j.regularFonts[1].height = 30;
  j.regularFonts[1].descriptor = lang == kLangZPL ? "^A0N,30,20" : "1";
  j.loadedForm.printerOptions[0] = {true, "zpllanguagelevel/2"};
  // The path is not passed to OpenOutputDestination, so it has to be in the job state, with the
  // stream marked closed, before the call.
  j.active.outloc = out;
  j.outputstream = kOutputClosed;
  drivers::OpenOutputDestination(j.outputstream);
}

// The driver and its services are installed once for all rounds, but set-up, opening and closing
// the output are inside the timed loop and so count towards the rate, spread over 100,000
// commands.
void ResidentCommands(benchmark::State& state, int lang) {
  DeviceDriver driver;
  ScopedDriverServices installed(driver);
  std::optional<port::TempFile> tmp = port::TempFile::Create("", "qvbench", ".lbl");
  const std::array<int32_t, 4> bars = {2, 5, 0, 0}, spaces = {2, 5, 3, 0};
  for (auto _ : state) {
    SetUpLabelJob(lang, 203, tmp->path());
    for (int i = 0; i < kLabelCommands; ++i) {
      // The TEC printer takes 22 barcodes a label from bar number 10: a new label each 20.
      if (lang == kLangTEC && i % 20 == 0) ++Job().numpagesprinted;
      // The second and third arguments cycle through 100 to 499 and 200 to 799, so successive
      // commands differ; i = 450 gives 150 and 650. The pair repeats after 1,200 commands.
      drivers::OutputResidentBarcode("SHIP0012345678", 100 + i % 400, 200 + i % 600, 1, 1, 0, 14, 100, 3,
                                     bars.data(), spaces.data(), 0);
    }
    // The output is closed while the job state still exists, because the open stream is recorded
    // there.
    drivers::CloseOutputDestination();
    FreeJobState();
  }
  // kIsRate divides the total by the measured time: two rounds count as 200,000 commands.
  state.counters["commands/s"] = benchmark::Counter(
      static_cast<double>(kLabelCommands) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A label-like raster: blocks of black, text-like stripes and white margins.
std::vector<uint8_t> LabelRaster(int width, int rows) {
  // Rounds up to whole bytes: 812 dots need 102 bytes, the last one half used, while 1200 dots
  // fill exactly 150.
  const int bpr = (width + 7) / 8;
  std::vector<uint8_t> raster(static_cast<std::size_t>(bpr) * rows, 0);
  for (int r = 0; r < rows; ++r)
    for (int b = 0; b < bpr; ++b) {
      uint8_t v = 0;
      // The pattern repeats every 200 rows: rows 0 to 59 alternate 20 black and 20 white bytes,
      // rows 80 to 119 carry the stripes, and the rest stays white. A stripe byte depends on the
      // low eight bits of its row: row 80, byte 0 gives 0x5A ^ 0x50 = 0x0A, and row 280 gives
      // 0x42.
      if (r % 200 < 60 && b % 40 < 20) v = 0xFF;
      else if (r % 200 >= 80 && r % 200 < 120 && (b * 7 + r) % 5 == 0) v = static_cast<uint8_t>(0x5A ^ r);
      raster[static_cast<std::size_t>(r) * bpr + b] = v;
    }
  return raster;
}

void LabelImage(benchmark::State& state, int lang, int dpi) {
  DeviceDriver driver;
  ScopedDriverServices installed(driver);
  std::optional<port::TempFile> tmp = port::TempFile::Create("", "qvbench", ".lbl");
  const int width = 4 * dpi, rows = 6 * dpi, bpr = (width + 7) / 8;
  // Built once before the loop, so making the raster does not weigh on the measured throughput.
  const std::vector<uint8_t> raster = LabelRaster(width, rows);
  for (auto _ : state) {
    SetUpLabelJob(lang, dpi, tmp->path());
    ImageRecord image;
    image.kind = kImageBilevel;
    image.bitsPerPixel = 1;
    image.width = width;
    image.bytesPerRow = bpr;
    image.height = rows;
    // The first argument is the stage of the image: 0 begins it, 1 sends one row and 2 ends it.
    // The pointer changes meaning with it, from a file name to row data to null, hence the cast
    // here. The calls must keep this order, with as many rows as image.height says.
    drivers::OutputImage(0, reinterpret_cast<const uint8_t*>("label.pcx"), 10, 10, image);
    for (int r = 0; r < rows; ++r) drivers::OutputImage(1, raster.data() + static_cast<std::size_t>(r) * bpr, 10, 10, image);
    drivers::OutputImage(2, nullptr, 10, 10, image);
    drivers::CloseOutputDestination();
    FreeJobState();
  }
  // Counts the bytes of the source raster, not the bytes written, so the languages can be
  // compared: 102 x 1218 = 124,236 bytes a round at 203 dpi.
  state.SetBytesProcessed(static_cast<int64_t>(raster.size()) * static_cast<int64_t>(state.iterations()));
  // The rows are encoded again after the loop just to add up their sizes, which keeps the counting
  // out of the timing.
  if (lang == kLangZPL) {
    std::size_t compressed = 0;
    for (int r = 0; r < rows; ++r)
      compressed += drivers::ZPLEncodeRow(raster.data() + static_cast<std::size_t>(r) * bpr, bpr).size();
    // Plain hexadecimal is taken as two digits a byte plus two more characters a row, 206 a row at
    // 203 dpi. A result below 1 means the encoding saved space.
    state.counters["zpl_compressed/hex"] = static_cast<double>(compressed) / (static_cast<double>(rows) * (2.0 * bpr + 2));
  }
}

void BM_ResidentZPL(benchmark::State& s) { ResidentCommands(s, kLangZPL); }
void BM_ResidentPrescribe(benchmark::State& s) { ResidentCommands(s, kLangPrescribe); }
void BM_ResidentMPCL(benchmark::State& s) { ResidentCommands(s, kLangMPCL); }
void BM_ResidentDPL(benchmark::State& s) { ResidentCommands(s, kLangDPL); }
void BM_ResidentIPL(benchmark::State& s) { ResidentCommands(s, kLangIPL); }
void BM_ResidentTEC(benchmark::State& s) { ResidentCommands(s, kLangTEC); }
// The fixed two rounds replace the library's own choice of iteration count, so each language sends
// the same 200,000 commands.
BENCHMARK(BM_ResidentZPL)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ResidentPrescribe)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ResidentMPCL)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ResidentDPL)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ResidentIPL)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ResidentTEC)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LabelImageZPL(benchmark::State& s) { LabelImage(s, kLangZPL, static_cast<int>(s.range(0))); }
void BM_LabelImageIPL(benchmark::State& s) { LabelImage(s, kLangIPL, static_cast<int>(s.range(0))); }
void BM_LabelImageTEC(benchmark::State& s) { LabelImage(s, kLangTEC, static_cast<int>(s.range(0))); }
// The Arg value arrives as range(0) and sets the resolution of both the job and the raster, so 300
// dpi handles 270,000 source bytes a round.
BENCHMARK(BM_LabelImageZPL)->Arg(203)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelImageIPL)->Arg(203)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelImageTEC)->Arg(203)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
