// Every public header of the graphic services (libqvgraphic.so): device objects and
// commands, colours, attributes, typefaces, fonts and widths, page descriptions, the
// attribute pool, font lists, mapping and selection, the abstract driver with its object
// cache and arc geometry, environments and connections, scrolling.
#pragma once

#include "lib/graphics/arc.h"
#include "lib/graphics/attr.h"
#include "lib/graphics/cache.h"
#include "lib/graphics/charwidth.h"
#include "lib/graphics/colour.h"
#include "lib/graphics/connect.h"
#include "lib/graphics/devcmd.h"
#include "lib/graphics/devinfo.h"
#include "lib/graphics/devobj.h"
#include "lib/graphics/driver.h"
#include "lib/graphics/env.h"
#include "lib/graphics/font.h"
#include "lib/graphics/fontlist.h"
#include "lib/graphics/fontmapper.h"
#include "lib/graphics/fontselect.h"
#include "lib/graphics/gfx_ids.h"
#include "lib/graphics/load_logo.h"
#include "lib/graphics/logo_loader.h"
#include "lib/graphics/logo.h"
#include "lib/graphics/mslogo.h"
#include "lib/graphics/page.h"
#include "lib/graphics/pool.h"
#include "lib/graphics/rect_options.h"
#include "lib/graphics/scroll.h"
#include "lib/graphics/subpool.h"
#include "lib/graphics/typeface.h"
