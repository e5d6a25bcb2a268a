#pragma once

#include "editor/htpredict/predictor.h"
