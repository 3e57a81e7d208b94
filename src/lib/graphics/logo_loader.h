// qvGfxLogoLoader: the picture loader an environment uses (qvGfxEnv::DefaultLogoLoader);
// the Windows side installs qvGfxMsLogoLoader, which loads pictures through the import
// filters.
#pragma once

#include "lib/core/qvstring.h"
#include "lib/core/qvunitspan.h"

class qvFileId;
class qvGfxLogo;

class qvGfxLogoLoader {
 public:
  virtual ~qvGfxLogoLoader() = default;
  // A new picture of the file (the caller owns it): the wanted width, height or size of
  // one unit where given, the filter's units when useMetafileUnits is set, the type text
  // in place of the file's extension where given.
  virtual qvGfxLogo* Load(const qvFileId& file, const qvUnitSpan* width, const qvUnitSpan* height,
                          const qvUnitSpan* resolution, int useMetafileUnits, const qvString* type) = 0;

  qvGfxLogo* Logo(const qvFileId& file, const qvUnitSpan* width, const qvUnitSpan* height, int useMetafileUnits,
                  const qvString* type) {
    return Load(file, width, height, nullptr, useMetafileUnits, type);
  }
  qvGfxLogo* Logo(const qvFileId& file, const qvUnitSpan& resolution, int useMetafileUnits, const qvString* type) {
    return Load(file, nullptr, nullptr, &resolution, useMetafileUnits, type);
  }
};

class qvGfxMsLogoLoader : public qvGfxLogoLoader {
 public:
  // A qvGfxMsLogo measured by loading it once (LoadBitmapA with no reference): its size
  // and unit are set, nothing is kept. A load error is raised.
  qvGfxLogo* Load(const qvFileId& file, const qvUnitSpan* width, const qvUnitSpan* height,
                  const qvUnitSpan* resolution, int useMetafileUnits, const qvString* type) override;
};
