// CCITT-compressed TIFF strips sent to a PCL printer without decoding them. The commands
// around the data are document variables that a form may set itself; what it leaves
// unset or empty gets the defaults below, and the values of the image are set for every
// image:
//
//   $ccitt_start  ESC*t@$ccitt_res.R ESC*p@$ccitt_x.x@$ccitt_y.Y ESC*r@$ccitt_pm.F
//                 ESC*r@$ccitt_ht.t@$ccitt_wd.S ESC*r1A ESC*b@$ccitt_cmp.M
//                 ESC*b@$ccitt_op.O ESC*b@$ccitt_dl.W            (substituted at begin)
//   $ccitt_end    ESC*rB ESC*r3F                                 (sent as it is)
//   $ccitt_pm     0      $ccitt_cmp2  97   $ccitt_cmp3  98   $ccitt_cmp4  99
//
//   set per image: $ccitt_res (raster resolution), $ccitt_ht, $ccitt_wd, $ccitt_cmp
//   (the template of the compression), $ccitt_op (bit order and coding options),
//   $ccitt_x, $ccitt_y at begin; the TIFF reader sets $ccitt_dl to the data length.
#include <string>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/image_output.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/merge/variables.h"
#include "printagent/render/image_row.h"

namespace drivers {

namespace {

int SetDefaultDocVar(const char* name, const char* value) {
  std::string current;
  GetGlobalVar(name, current);
  return current.empty() ? SetGlobalVar(name, value) : 0;
}

int SetDocVarInt(const char* name, int64_t value) {
  std::string text;
  AppendInt(text, value);
  return SetGlobalVar(name, text.c_str());
}

int CCITTOptions(const CCITTImageInfo& info) {
  const int reversed = info.fillOrder == 2 ? 1 : 0;
  switch (info.compression) {
    case 3: return (info.t4Options & 3) * 2 + reversed;
    case 4: return (info.t6Options == 1 ? 2 : 0) + reversed;
    default: return reversed;
  }
}

}  // namespace

int PCLOutputCCITTImage(const CCITTImageInfo& info) {
  static constexpr struct {
    const char* name;
    const char* value;
  } kDefaults[] = {
      {"$ccitt_start",
       "\x1b*t@$ccitt_res.R\x1b*p@$ccitt_x.x@$ccitt_y.Y\x1b*r@$ccitt_pm.F\x1b*r@$ccitt_ht.t@$ccitt_wd.S"
       "\x1b*r1A\x1b*b@$ccitt_cmp.M\x1b*b@$ccitt_op.O\x1b*b@$ccitt_dl.W"},
      {"$ccitt_end", "\x1b*rB\x1b*r3F"},
      {"$ccitt_pm", "0"},
      {"$ccitt_cmp2", "97"},
      {"$ccitt_cmp3", "98"},
      {"$ccitt_cmp4", "99"},
  };
  for (const auto& d : kDefaults)
    if (int r = SetDefaultDocVar(d.name, d.value); r < 0) return r;
  std::string compression;
  if (info.compression >= 2 && info.compression <= 4)
    GetGlobalVar(std::string("$ccitt_cmp") + static_cast<char>('0' + info.compression), compression);
  for (int r : {SetDocVarInt("$ccitt_res", ImageRasterXdpi()), SetDocVarInt("$ccitt_ht", info.height),
                SetDocVarInt("$ccitt_wd", info.width), SetGlobalVar("$ccitt_cmp", compression.c_str()),
                SetDocVarInt("$ccitt_op", CCITTOptions(info))})
    if (r < 0) return r;
  return 0;
}

int PSOutputCCITTImage(int phase, const uint8_t* data, int x, int y, ImageRecord& image) {
  if (phase == kImageBegin) {
    if (int r = SetDocVarInt("$ccitt_x", x); r < 0) return r;
    if (int r = SetDocVarInt("$ccitt_y", y); r < 0) return r;
    std::string start;
    GetGlobalVar("$ccitt_start", start);
    TextHolder text(std::move(start));
    if (int r = SubstituteVarsQuietKeep(text); r < 0) return r;
    WriteOutputText(*text);
  } else if (phase == kImageRow) {
    WriteOutput(data, static_cast<std::size_t>(image.bytesPerRow > 0 ? image.bytesPerRow : 0));
  } else if (phase == kImageEnd) {
    std::string end;
    GetGlobalVar("$ccitt_end", end);
    WriteOutputText(end);
  }
  return 1;
}

}  // namespace drivers
