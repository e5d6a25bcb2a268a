// Pure-CSS tooltips for documents (the hint style sheet).
#pragma once

#include "hthints/hintstyles.h"
