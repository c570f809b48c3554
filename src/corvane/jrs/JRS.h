// The job and resource system in one include: jobs, the scheduler, resources, references and job tasks.
#pragma once

#include "corvane/jrs/Job.h"
#include "corvane/jrs/JobSystem.h"
#include "corvane/jrs/JobTask.h"
#include "corvane/jrs/ResControlBlock.h"
#include "corvane/jrs/ResRef.h"
#include "corvane/jrs/ResRefPack.h"
#include "corvane/jrs/ResSlot.h"
#include "corvane/jrs/ResourceState.h"
#include "corvane/jrs/SemaphoreToken.h"
#include "corvane/jrs/Signal.h"
