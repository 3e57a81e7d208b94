// The XML document model: every public header of libqvdom.so.
#pragma once

#include "lib/dom/dom_print.h"
#include "lib/dom/qvdom_handles.h"
#include "lib/dom/xslt.h"
