// Syntax highlighters for script, Markdown and HTML source.
#pragma once

#include "htsyntax/highlight.h"
