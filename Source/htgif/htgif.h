// The GIF codec: reading, composing, quantising, writing and optimising
// GIF87a and GIF89a images.
#pragma once

#include "htgif/gifbitmap.h"
#include "htgif/gifcommon.h"
#include "htgif/gifext.h"
#include "htgif/gifimage.h"
#include "htgif/giflzw.h"
#include "htgif/gifquant.h"
#include "htgif/gifstream.h"
