// Umbrella header: every public header of the library.
#pragma once

#include "vek/api.h"
#include "vek/render/render.h"
#include "vek/scene/element.h"
#include "vek/scene/envelope.h"
#include "vek/scene/envkey.h"
#include "vek/scene/head.h"
#include "vek/scene/time.h"
#include "vek/scene/types.h"
#include "vek/util/chunk.h"
#include "vek/util/file.h"
#include "vek/util/fileinfo.h"
#include "vek/util/filesys.h"
#include "vek/util/image.h"
#include "vek/util/littleendian.h"
#include "vek/util/registry.h"
#include "vek/util/text.h"
