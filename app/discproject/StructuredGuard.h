// Runs a call into an outside engine under a structured-exception frame of
// its own: an access violation or other hardware exception raised anywhere
// below (also inside the engine's own frames, which know nothing of C++
// exceptions) unwinds back here and the call counts as failed. MinGW has no
// __try; this registers the frame on the thread's exception chain itself.
#pragma once

// True when fn returned normally, false when a structured exception ended it.
bool RunStructuredGuarded(void (*fn)(void* context), void* context);

template <class F> bool RunGuarded(F& fn)
{
    return RunStructuredGuarded([](void* context) { (*static_cast<F*>(context))(); }, &fn);
}
