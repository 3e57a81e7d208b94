// The kit's FLTK 1.3 backend: the kit's windows under X. The only code that includes FLTK.
#pragma once

#include <memory>

#include "port/kit/backend.h"

namespace kit {

std::unique_ptr<Backend> MakeFltkBackend();

}  // namespace kit
