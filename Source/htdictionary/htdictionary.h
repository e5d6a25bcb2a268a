// Umbrella header of the hash dictionaries.
#pragma once

#include "htdictionary/dictionary.h"
#include "htdictionary/hashtable.h"
