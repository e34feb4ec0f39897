// The DVD shrink entry: a copy of a VIDEO_TS folder whose title video is
// requantised by the caller's function so that the copy fits destSize
// bytes. tmpDir receives the demultiplexed and requantised streams; they
// are deleted as they are used. 0 success, 1 error (logged), -1 stopped
// (progress returned nonzero or the requantiser returned -1).
#pragma once

#include "DvdCallbacks.h"
#include "DvdTypes.h"

// jobTag is the caller's own value; the shrink hands it on unread.
int shrinkdvd(const char* inDir, const char* outDir, const char* tmpDir, qorv::s64 destSize, int jobTag,
              DvdRequantFn requant, DvdLogFn log, DvdProgressFn progress, DvdStepFn step, DvdAbortFn abort);

// shrinkdvd whose requant function may run on up to requantThreads
// threads at once, each on its own temporary stream (the function must be
// safe for that); the other callbacks stay on the caller's thread. The
// result is the same as shrinkdvd's, byte for byte.
int shrinkdvdOnThreads(const char* inDir, const char* outDir, const char* tmpDir, qorv::s64 destSize, int jobTag,
                       DvdRequantFn requant, DvdLogFn log, DvdProgressFn progress, DvdStepFn step, DvdAbortFn abort,
                       int requantThreads);

int shrinkdvdImpl(const char* inDir, const char* outDir, const char* tmpDir, qorv::s64 destSize, int jobTag,
                  dvdcl::RequantCBCallback* requant, dvdcl::LogCBCallback* log, dvdcl::ProgressCBCallback* progress,
                  dvdcl::StepCBCallback* step, dvdcl::AbortCBCallback* abort, int requantThreads = 1);
