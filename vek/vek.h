// Umbrella header: every public header of the library.
#pragma once

#include "vek/api.h"
#include "vek/scene/types.h"
#include "vek/util/chunk.h"
#include "vek/util/littleendian.h"
#include "vek/util/text.h"
