// The C interface over the cut editor. Handles are checked against the
// editors this process made, so that a stale or foreign pointer fails
// instead of crashing; every call holds the cut library's process-wide
// lock. No C++ exception leaves through the C interface: one raised inside
// a call (memory running out in the handle set or the editor) ends that
// call with the function's failure value.
#include "snipwise/Snipwise.h"

#include "snipwise/MpegEditor.h"
#include "snipwise/Remultiplexer.h"
#include "snipwise/StartCodes.h"
#include "snipwise/StreamState.h"
#include "snipwise/TimeCode.h"
#include "DebugTrace.h"

#include <exception>
#include <memory>
#include <new>
#include <set>

namespace {

// Built on first use. The set has no lock of its own: it relies on guarded holding the
// process-wide lock around the calls that reach it.
std::set<VexaEdit*>& liveEditors()
{
    static std::set<VexaEdit*> editors;
    return editors;
}

// Looks the address up without dereferencing it, so a pointer to a destroyed editor can be tested.
// The functions below turn the null result into their own failure value.
VexaEdit* editorOf(void* handle)
{
    VexaEdit* e = static_cast<VexaEdit*>(handle);
    if (!handle || !liveEditors().count(e)) {
        DbgLog((LOG_ERROR, 1, "Snipwise: not a live cutter handle"));
        return nullptr;
    }
    return e;
}

qorv::TimeCode timeCode(int ms, double rate)
{
    qorv::TimeCode t;
    // Negative times count as 0, so -5 becomes 0 instead of a huge unsigned number. The
    // milliseconds must be set before calculateFromMS derives the rest from them.
    t.setMS(ms > 0 ? (unsigned)ms : 0);
    t.calculateFromMS(rate);
    return t;
}

const char* version()
{
    return SW_VERSION_TEXT;
}

void* create()
{
    // The unique_ptr owns the editor until it is in the set: if the insert throws, the editor is
    // freed and no handle gets out.
    std::unique_ptr<VexaEdit> e(new VexaEdit);
    liveEditors().insert(e.get());
    DbgLog((LOG_TRACE, 1, "Snipwise: cutter created"));
    return e.release();
}

void destroy(void* handle)
{
    // Null is accepted quietly; passing it to editorOf would trace an error.
    if (!handle)
        return;
    if (VexaEdit* e = editorOf(handle)) {
        // Erased before the delete, so the set does not hold a dead editor. A second destroy of
        // the same handle then finds nothing and only leaves a trace line.
        liveEditors().erase(e);
        delete e;
    }
}

int addDestination(void* h, const char* path)
{
    VexaEdit* e = editorOf(h);
    return e ? e->addDestination(path) : -1;
}

int addSource(void* h, const char* path)
{
    VexaEdit* e = editorOf(h);
    return e ? e->addSource(path) : -1;
}

int analyseSource(void* h, int id)
{
    VexaEdit* e = editorOf(h);
    return e ? e->analyseSource(id) : -1;
}

int addInterval(void* h, int source, int startMs, int endMs, int destination)
{
    VexaEdit* e = editorOf(h);
    if (!e)
        return -1;
    // Both times are worked out with the frame rate the editor reports at this moment; a rate that
    // changes later does not alter the values passed here. The two time codes live only until this
    // function returns.
    const qorv::TimeCode start = timeCode(startMs, e->frameRate()), end = timeCode(endMs, e->frameRate());
    return e->addInterval(source, &start, &end, destination);
}

int generateDestination(void* h, qorv::ProgressCallback callback, int split)
{
    VexaEdit* e = editorOf(h);
    if (!e)
        return -1;
    const int result = e->generateDestination(callback, split);
    // A write failure also leaves its system error code as the calling thread's last error, where
    // GetLastError finds it. Other results do not set it here.
    if (result == qorv::SW_ERR_WRITE)
        SetLastError(e->writeError());
    return result;
}

int cutToPieces(void* h, int pieceSize, int unused, int keepWhole)
{
    VexaEdit* e = editorOf(h);
    return e ? e->cutToPieces(pieceSize, unused, keepWhole) : -1;
}

void swapIntervals(void* h, int i, int j)
{
    if (VexaEdit* e = editorOf(h))
        e->swapIntervals(i, j);
}

void removeInterval(void* h, int i)
{
    if (VexaEdit* e = editorOf(h))
        e->removeInterval(i);
}

void deleteCutList(void* h)
{
    if (VexaEdit* e = editorOf(h))
        e->deleteCutList();
}

int sourceIdFromInterval(void* h, int i)
{
    VexaEdit* e = editorOf(h);
    return e ? e->getSourceIDFromInterval(i) : -1;
}

int intervalTimesAfterCut(void* h, int i, int* start, int* end)
{
    VexaEdit* e = editorOf(h);
    // Reduces the editor's answer to exactly 1 or 0; a handle that is not live also gives 0, and
    // start and end are then not touched.
    return e && e->getIntervalTimesAfterCut(i, start, end) ? 1 : 0;
}

double frameRate(void* h)
{
    VexaEdit* e = editorOf(h);
    return e ? e->frameRate() : 0.0;
}

int numPictures(void* h, int id)
{
    VexaEdit* e = editorOf(h);
    return e ? e->numPictures(id) : 0;
}

int numSources(void* h)
{
    VexaEdit* e = editorOf(h);
    return e ? e->numSources() : 0;
}

int sourceType(void* h)
{
    VexaEdit* e = editorOf(h);
    return e ? e->sourceType() : 0;
}

int limitToMpeg1(void* h, int flag)
{
    VexaEdit* e = editorOf(h);
    return e ? e->limitToMpeg1(flag) : 0;
}

const char* sourceName(void* h, int id)
{
    VexaEdit* e = editorOf(h);
    // The editor's pointer is passed on as it is, with no copy made here, and the caller uses it
    // after the lock has been released.
    return e ? e->sourceName(id) : nullptr;
}

const char* destinationName(void* h, int id)
{
    VexaEdit* e = editorOf(h);
    return e ? e->destinationName(id) : nullptr;
}

void deleteSources(void* h)
{
    if (VexaEdit* e = editorOf(h))
        e->deleteSources();
}

void deleteDestinations(void* h)
{
    if (VexaEdit* e = editorOf(h))
        e->deleteDestinations();
}

// The trace line of a call that failed by an exception; the trace itself
// may need memory, and nothing it raises may leave either.
void traceFailure(const char* name, const char* what) noexcept
{
    // The function is noexcept, so an exception escaping from the trace would end the process; it
    // is swallowed and only the trace line is lost.
    try {
        DbgLog((LOG_ERROR, 1, "Snipwise: %s: %s", name, what));
    } catch (...) {
    }
}

// Runs one call of the C interface under the process-wide lock; an
// exception it raises is traced and gives the call's failure value.
template <class R, class F> R guarded(const char* name, R failed, F&& call) noexcept
{
    // The lock is taken inside the try, so a failure to take it is caught as well. It is released
    // by the unwinding before a handler runs, so the failure is traced without holding it.
    try {
        qorv::StreamState::Lock lock;
        // The result is converted to R, the type of the failure value; this is why the macros cast
        // that value to the function's return type.
        return call();
    } catch (const std::bad_alloc&) {
        // Must stand before the std::exception handler, which would otherwise catch bad_alloc too,
        // as its base class.
        traceFailure(name, "out of memory");
    } catch (const std::exception& e) {
        traceFailure(name, e.what());
    } catch (...) {
        traceFailure(name, "unexpected exception");
    }
    return failed;
}

// A void call has no failure value: it just does nothing more.
struct NoResult {};
// guarded needs a value to return and a failure value to take, and void can be neither. The empty
// NoResult lets void calls use the same template.
template <class F> NoResult voidCall(F&& call)
{
    call();
    return {};
}

}  // namespace

// Each function in both calling conventions, guarded, failing with the
// value the function gives for a handle that is not live.
#define SW_DEFINE(ret, name, params, impl, args, failed)                                                               \
    ret name params                                                                                                    \
    {                                                                                                                  \
        return guarded(#name, static_cast<ret>(failed), [&] { return impl args; });                                    \
    }                                                                                                                  \
    ret WINAPI name##StdCall params                                                                                    \
    {                                                                                                                  \
        return guarded(#name, static_cast<ret>(failed), [&] { return impl args; });                                    \
    }
// The argument list arrives with its parentheses, so impl args becomes a call: removeInterval with
// (handle, i) gives removeInterval(handle, i). One row defines both SW_removeInterval and
// SW_removeIntervalStdCall.
#define SW_DEFINE_VOID(name, params, impl, args)                                                                       \
    void name params                                                                                                   \
    {                                                                                                                  \
        guarded(#name, NoResult(), [&] { return voidCall([&] { impl args; }); });                                      \
    }                                                                                                                  \
    void WINAPI name##StdCall params                                                                                   \
    {                                                                                                                  \
        guarded(#name, NoResult(), [&] { return voidCall([&] { impl args; }); });                                      \
    }

extern "C" {
// The last value of a row must match what the implementation returns for a handle that is not
// live: -1 for SW_addSource, 0 for SW_numSources. Callers then see one failure value, whether the
// handle was bad or an exception was caught.
SW_DEFINE(const char*, SW_version, (void), version, (), nullptr)
SW_DEFINE(void*, SW_createSnipwiseCutter, (void), create, (), nullptr)
SW_DEFINE_VOID(SW_destroySnipwiseCutter, (void* handle), destroy, (handle))
SW_DEFINE(int, SW_addDestination, (void* handle, const char* path), addDestination, (handle, path), -1)
SW_DEFINE(int, SW_addSource, (void* handle, const char* path), addSource, (handle, path), -1)
SW_DEFINE(int, SW_analyseSource, (void* handle, int sourceId), analyseSource, (handle, sourceId), -1)
SW_DEFINE(int, SW_addInterval, (void* handle, int sourceId, int startMs, int endMs, int destinationId), addInterval,
          (handle, sourceId, startMs, endMs, destinationId), -1)
SW_DEFINE(int, SW_generateDestination, (void* handle, qorv::ProgressCallback callback, int split), generateDestination,
          (handle, callback, split), -1)
SW_DEFINE(int, SW_cutToPieces, (void* handle, int pieceSize, int unused, int keepWhole), cutToPieces,
          (handle, pieceSize, unused, keepWhole), -1)
SW_DEFINE_VOID(SW_swapIntervals, (void* handle, int i, int j), swapIntervals, (handle, i, j))
SW_DEFINE_VOID(SW_removeInterval, (void* handle, int i), removeInterval, (handle, i))
SW_DEFINE_VOID(SW_deleteCutList, (void* handle), deleteCutList, (handle))
SW_DEFINE(int, SW_getSourceIDFromInterval, (void* handle, int i), sourceIdFromInterval, (handle, i), -1)
SW_DEFINE(int, SW_getIntervalTimesAfterCut, (void* handle, int i, int* startMs, int* endMs), intervalTimesAfterCut,
          (handle, i, startMs, endMs), 0)
SW_DEFINE(double, SW_frameRate, (void* handle), frameRate, (handle), 0.0)
SW_DEFINE(int, SW_numPictures, (void* handle, int sourceId), numPictures, (handle, sourceId), 0)
SW_DEFINE(int, SW_numSources, (void* handle), numSources, (handle), 0)
SW_DEFINE(int, SW_sourceType, (void* handle), sourceType, (handle), 0)
SW_DEFINE(int, SW_limitToMpeg1, (void* handle, int flag), limitToMpeg1, (handle, flag), 0)
SW_DEFINE(const char*, SW_getSourceName, (void* handle, int sourceId), sourceName, (handle, sourceId), nullptr)
SW_DEFINE(const char*, SW_getDestName, (void* handle, int destinationId), destinationName, (handle, destinationId),
          nullptr)
SW_DEFINE_VOID(SW_deleteSources, (void* handle), deleteSources, (handle))
SW_DEFINE_VOID(SW_deleteDestinations, (void* handle), deleteDestinations, (handle))
}

// The two overloads stand outside the extern "C" block, because functions with C linkage cannot
// share a name. They call guarded directly and have no StdCall twin here.
int SW_remultiplex(void* handle, const char* output, int mode)
{
    return guarded("SW_remultiplex", -1, [&] {
        VexaEdit* e = editorOf(handle);
        return e ? qorv::remultiplexDestination(e, output, mode) : -1;
    });
}

int SW_remultiplex(void* handle, qorv::ProgressCallback callback, const char* input, const char* output,
                   const char* temporaryFolder, int mode)
{
    // The handle serves only as a check here: the editor is not passed on, and the work depends on
    // the paths and mode alone. The lock is held for the whole run, callbacks included, so other
    // guarded calls from other threads wait until it ends.
    return guarded("SW_remultiplex", -1, [&] {
        if (!editorOf(handle))
            return -1;
        return qorv::remultiplexFile(callback, input, output, temporaryFolder, mode);
    });
}
