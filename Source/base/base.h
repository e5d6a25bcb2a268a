// Umbrella header of the base layer: our stand-in for the language runtime.
#pragma once

#include "base/enums.h"
#include "base/exceptions.h"
#include "base/format.h"
#include "base/list.h"
#include "base/object.h"
#include "base/refcount.h"
#include "base/stream.h"
#include "base/threads.h"
#include "base/ustring.h"
#include "base/variant.h"
