// Markdown to HTML.
#pragma once

#include "htmarkdown/mdparser.h"
