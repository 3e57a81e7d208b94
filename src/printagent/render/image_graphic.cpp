// PrintGraphicFile: from a graphic reference to the reader of its file.
#include <cctype>
#include <string>

#include "printagent/drivers/output_languages.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/resources.h"
#include "printagent/merge/url_refs.h"
#include "printagent/render/graphic_ref.h"
#include "printagent/render/image_io.h"
#include "printagent/render/image_readers.h"
#include "printagent/render/image_row.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"
#include "runtime/trusted.h"

namespace {

constexpr int kDetailGraphicField = 5;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The current field of the current page, or null.
const FormField* CurrentFormField() {
  const FormPage* page = CurrentFormPage();
  const int f = Job().curfield;
  if (page == nullptr || f < 0 || static_cast<std::size_t>(f) >= page->fields.size()) return nullptr;
  return &page->fields[static_cast<std::size_t>(f)];
}

const FieldDetail* CurrentDetail() {
  const FormPage* page = CurrentFormPage();
  const int f = Job().curfield;
  if (page == nullptr || f < 0 || static_cast<std::size_t>(f) >= page->details.size()) return nullptr;
  return &page->details[static_cast<std::size_t>(f)];
}

}  // namespace

int ImageReport(int n, const char* name) {
  const std::string file = name != nullptr ? name : "";
  // A graphic outside the trusted directories is never opened: say that, not that it
  // cannot be opened or is not valid.
  if (n == -127 && ResourceIsUntrusted(file)) {
    TrustedReportRefusal(file, "a graphic reference");
    return n;
  }
  MsgReportStr(n, file.c_str());
  return n;
}

bool ImageInSilentField() {
  const FormField* field = CurrentFormField();
  return field != nullptr && field->lineSpacing100 == 0;
}

int PrintGraphicFile(const GraphicSpec* spec) {
  if (spec == nullptr || spec->fileName.empty()) return 0;
  ImageRecord record;
  const std::string useDefault = ProfileGetString("Options", "DefaultBitmapResolution", "NO");
  const bool defaultResolution =
      useDefault.size() >= 3 && StrEqualNoCase(std::string_view(useDefault).substr(0, 3), "YES");
  record.resolution = defaultResolution ? 300 : spec->resolution;
  record.gamma = spec->gamma;

  // A graphic field gives its rotation and box.
  if (const FieldDetail* detail = CurrentDetail(); detail != nullptr && detail->values[2] == kDetailGraphicField) {
    if (const FormField* field = CurrentFormField()) record.rotation = field->rotation;
    record.boxWidth = detail->values[3];
    record.boxHeight = detail->values[4];
    record.scale = 1.0;
  }

  long px = 0, py = 0;
  if (int r = FormSteps().GetCurrentPositionDots(px, py); r != 0) return r;
  const int x = static_cast<int>(px), y = static_cast<int>(py);

  JobState& j = Job();
  if (j.OutputLanguage == kLangEPLStored) return RecallStoredGraphic(spec->fileName.c_str(), x, y);

  const std::string extension = Lower(PathGetExtension(spec->fileName));
  std::string name;
  if (ResourceExists(spec->fileName)) {
    name = spec->fileName;
  } else {
    const OptText& logoPath = j.active.zLogoFilePath;
    OptText resolved = ResolveFileOrURL(spec->fileName.c_str(), IsUnsetText(logoPath) ? nullptr : logoPath->c_str());
    if (!resolved) return 0;
    name = std::move(*resolved);
  }
  const bool typeGiven = spec->type && !spec->type->empty();
  if (extension.empty() && !typeGiven) PathAddExtension(name, "lgo");
  const std::string type = Lower(typeGiven ? *spec->type : extension).substr(0, 3);

  if (j.OutputLanguage == kLangMetacode) {
    // A graphic already sent in this job is placed again by name.
    if (FindImageName(spec->fileName) >= 0)
      return OutputImageDJDE(3, reinterpret_cast<const uint8_t*>(spec->fileName.c_str()), x, y, record);
    if (EnsureImageTableRoom() == 0 || AddImageName(spec->fileName) == 0) return -4;
  }

  const char* n = name.c_str();
  if (type == "pcx") return PrintPCX(n, x, y, record);
  if (type == "tif" || type == "gr3") return PrintTIFF(n, x, y, record);
  if (type == "bmp") return PrintBMP(n, x, y, record);
  if (type == "png") return PrintPNG(n, x, y, record);
  if (type == "jpg") return PrintJPEG(n, x, y, record);
  if (type == "gif") return PrintGIF(n, x, y, record);
  if (type == "eps") return PrintEPS(n, x, y, record);
  return PrintLogoRaster(n, x, y, record);
}
