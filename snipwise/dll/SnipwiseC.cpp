// The C interface over the cut editor. Handles are checked against the
// editors this process made, so that a stale or foreign pointer fails
// instead of crashing; every call holds the cut library's process-wide
// lock.
#include "snipwise/Snipwise.h"

#include "snipwise/MpegEditor.h"
#include "snipwise/Remultiplexer.h"
#include "snipwise/StreamState.h"
#include "snipwise/TimeCode.h"
#include "DebugTrace.h"

#include <new>
#include <set>

namespace {

std::set<VexaEdit*>& liveEditors() {
  static std::set<VexaEdit*> editors;
  return editors;
}

VexaEdit* editorOf(void* handle) {
  VexaEdit* e = static_cast<VexaEdit*>(handle);
  if (!handle || !liveEditors().count(e)) {
    DbgLog((LOG_ERROR, 1, "Snipwise: not a live cutter handle"));
    return nullptr;
  }
  return e;
}

qorv::TimeCode timeCode(int ms, double rate) {
  qorv::TimeCode t;
  t.setMS(ms > 0 ? (unsigned)ms : 0);
  t.calculateFromMS(rate);
  return t;
}

const char* version() { return SW_VERSION_TEXT; }

void* create() {
  VexaEdit* e = new (std::nothrow) VexaEdit;
  if (e)
    liveEditors().insert(e);
  DbgLog((LOG_TRACE, 1, "Snipwise: cutter created"));
  return e;
}

void destroy(void* handle) {
  if (!handle)
    return;
  if (VexaEdit* e = editorOf(handle)) {
    liveEditors().erase(e);
    delete e;
  }
}

int addDestination(void* h, const char* path) {
  VexaEdit* e = editorOf(h);
  return e ? e->addDestination(path) : -1;
}

int addSource(void* h, const char* path) {
  VexaEdit* e = editorOf(h);
  return e ? e->addSource(path) : -1;
}

int analyseSource(void* h, int id) {
  VexaEdit* e = editorOf(h);
  return e ? e->analyseSource(id) : -1;
}

int addInterval(void* h, int source, int startMs, int endMs, int destination) {
  VexaEdit* e = editorOf(h);
  if (!e)
    return -1;
  const qorv::TimeCode start = timeCode(startMs, e->frameRate()), end = timeCode(endMs, e->frameRate());
  return e->addInterval(source, &start, &end, destination);
}

int generateDestination(void* h, qorv::ProgressCallback callback, int split) {
  VexaEdit* e = editorOf(h);
  return e ? e->generateDestination(callback, split) : -1;
}

int cutToPieces(void* h, int pieceSize, int unused, int keepWhole) {
  VexaEdit* e = editorOf(h);
  return e ? e->cutToPieces(pieceSize, unused, keepWhole) : -1;
}

void swapIntervals(void* h, int i, int j) {
  if (VexaEdit* e = editorOf(h))
    e->swapIntervals(i, j);
}

void removeInterval(void* h, int i) {
  if (VexaEdit* e = editorOf(h))
    e->removeInterval(i);
}

void deleteCutList(void* h) {
  if (VexaEdit* e = editorOf(h))
    e->deleteCutList();
}

int sourceIdFromInterval(void* h, int i) {
  VexaEdit* e = editorOf(h);
  return e ? e->getSourceIDFromInterval(i) : -1;
}

int intervalTimesAfterCut(void* h, int i, int* start, int* end) {
  VexaEdit* e = editorOf(h);
  return e && e->getIntervalTimesAfterCut(i, start, end) ? 1 : 0;
}

double frameRate(void* h) {
  VexaEdit* e = editorOf(h);
  return e ? e->frameRate() : 0.0;
}

int numPictures(void* h, int id) {
  VexaEdit* e = editorOf(h);
  return e ? e->numPictures(id) : 0;
}

int numSources(void* h) {
  VexaEdit* e = editorOf(h);
  return e ? e->numSources() : 0;
}

int sourceType(void* h) {
  VexaEdit* e = editorOf(h);
  return e ? e->sourceType() : 0;
}

int limitToMpeg1(void* h, int flag) {
  VexaEdit* e = editorOf(h);
  return e ? e->limitToMpeg1(flag) : 0;
}

const char* sourceName(void* h, int id) {
  VexaEdit* e = editorOf(h);
  return e ? e->sourceName(id) : nullptr;
}

const char* destinationName(void* h, int id) {
  VexaEdit* e = editorOf(h);
  return e ? e->destinationName(id) : nullptr;
}

void deleteSources(void* h) {
  if (VexaEdit* e = editorOf(h))
    e->deleteSources();
}

void deleteDestinations(void* h) {
  if (VexaEdit* e = editorOf(h))
    e->deleteDestinations();
}

} // namespace

// Each function in both calling conventions, under the process-wide lock.
#define SW_DEFINE(ret, name, params, impl, args)        \
  ret name params {                                     \
    qorv::StreamState::Lock lock;                       \
    return impl args;                                   \
  }                                                     \
  ret WINAPI name##StdCall params {                     \
    qorv::StreamState::Lock lock;                       \
    return impl args;                                   \
  }

extern "C" {
SW_DEFINE(const char*, SW_version, (void), version, ())
SW_DEFINE(void*, SW_createSnipwiseCutter, (void), create, ())
SW_DEFINE(void, SW_destroySnipwiseCutter, (void* handle), destroy, (handle))
SW_DEFINE(int, SW_addDestination, (void* handle, const char* path), addDestination, (handle, path))
SW_DEFINE(int, SW_addSource, (void* handle, const char* path), addSource, (handle, path))
SW_DEFINE(int, SW_analyseSource, (void* handle, int sourceId), analyseSource, (handle, sourceId))
SW_DEFINE(int, SW_addInterval, (void* handle, int sourceId, int startMs, int endMs, int destinationId), addInterval,
          (handle, sourceId, startMs, endMs, destinationId))
SW_DEFINE(int, SW_generateDestination, (void* handle, qorv::ProgressCallback callback, int split),
          generateDestination, (handle, callback, split))
SW_DEFINE(int, SW_cutToPieces, (void* handle, int pieceSize, int unused, int keepWhole), cutToPieces,
          (handle, pieceSize, unused, keepWhole))
SW_DEFINE(void, SW_swapIntervals, (void* handle, int i, int j), swapIntervals, (handle, i, j))
SW_DEFINE(void, SW_removeInterval, (void* handle, int i), removeInterval, (handle, i))
SW_DEFINE(void, SW_deleteCutList, (void* handle), deleteCutList, (handle))
SW_DEFINE(int, SW_getSourceIDFromInterval, (void* handle, int i), sourceIdFromInterval, (handle, i))
SW_DEFINE(int, SW_getIntervalTimesAfterCut, (void* handle, int i, int* startMs, int* endMs), intervalTimesAfterCut,
          (handle, i, startMs, endMs))
SW_DEFINE(double, SW_frameRate, (void* handle), frameRate, (handle))
SW_DEFINE(int, SW_numPictures, (void* handle, int sourceId), numPictures, (handle, sourceId))
SW_DEFINE(int, SW_numSources, (void* handle), numSources, (handle))
SW_DEFINE(int, SW_sourceType, (void* handle), sourceType, (handle))
SW_DEFINE(int, SW_limitToMpeg1, (void* handle, int flag), limitToMpeg1, (handle, flag))
SW_DEFINE(const char*, SW_getSourceName, (void* handle, int sourceId), sourceName, (handle, sourceId))
SW_DEFINE(const char*, SW_getDestName, (void* handle, int destinationId), destinationName, (handle, destinationId))
SW_DEFINE(void, SW_deleteSources, (void* handle), deleteSources, (handle))
SW_DEFINE(void, SW_deleteDestinations, (void* handle), deleteDestinations, (handle))
}

int SW_remultiplex(void* handle, const char* output, int mode) {
  qorv::StreamState::Lock lock;
  VexaEdit* e = editorOf(handle);
  return e ? qorv::remultiplexDestination(e, output, mode) : -1;
}

int SW_remultiplex(void* handle, qorv::ProgressCallback callback, const char* input, const char* output,
                   const char* temporaryFolder, int mode) {
  qorv::StreamState::Lock lock;
  if (!editorOf(handle))
    return -1;
  return qorv::remultiplexFile(callback, input, output, temporaryFolder, mode);
}
