// Every corvane_<name> entry point, for callers that use several families.
#pragma once

#include "pipelines/demosaic_entry_points.h"
#include "pipelines/denoise_entry_points.h"
#include "pipelines/develop_entry_points.h"
#include "pipelines/layout_entry_points.h"
#include "pipelines/statistics_entry_points.h"
