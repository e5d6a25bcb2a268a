// Umbrella header of the document import unit.
#pragma once

#include "htrtf/docxconverter.h"
#include "htrtf/rtfparser.h"
#include "htrtf/rtftokenizer.h"
#include "htrtf/symbolfont.h"
#include "htrtf/zipfile.h"
