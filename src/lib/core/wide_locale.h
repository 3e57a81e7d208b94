// Wide case mapping and classification go through one C.UTF-8 locale object, so that
// they answer the same whatever the process's locale says.
#pragma once

#include <locale.h>

locale_t qvWideLocale();
