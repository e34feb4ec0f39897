// One loaded .vdf plug-in and everything it works on: its module, the
// host's copy of its definition, its activation with the destination,
// source and last bitmaps, and their frame buffers. The life cycle is load
// (module init, initProc), configure, start (paramProc, startProc), frames
// (runProc), unload (endProc, deinitProc, module deinit). Every call into
// the plug-in runs inside the host's boundary, so a plug-in's Except fails
// the step that made the call.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include <VdfPluginApi.h>

#include "FilterPreviewStub.h"
#include "HostBitmap.h"

class PluginHost {
public:
    PluginHost();
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Unloads any plug-in, then loads and initialises this one. False (and
    // nothing loaded) for an empty path, a module that does not load or
    // lacks either entry, a failing module init, a plug-in API of 3 or
    // below, a failing initProc, or an Except in any of these.
    bool Load(const char* path);
    void Unload();
    bool Loaded() const { return activation_ != nullptr; }
    bool Started() const { return started_; }
    const char* LastError() const { return error_.c_str(); }

    // The three bitmaps from a frame header, without data.
    void SetUpBitmaps(const BITMAPINFOHEADER& header);
    // Shows the plug-in's dialog: 0 when it has one, 1 when it has none (or
    // the call ended in Except).
    int Configure(HWND parent);
    // Lays out the buffers for frames of this header, asks the plug-in for
    // its output (paramProc: 1 means a separate destination) and starts it.
    // A failing startProc unloads.
    bool Start(const BITMAPINFOHEADER& input);

    // Runs one frame: input into the source buffer, runProc with the state
    // of frame `frame`, the destination bitmap's pixels into out. Returns
    // the bytes written to out, or -1 when the plug-in ended in Except.
    long RunFrame(const uint8_t* in, size_t inLength, uint8_t* out, size_t outLength, long frame,
                  long microsecsPerFrame);

    // The plug-in's registered name, or null when none is loaded.
    const char* Name() const;
    bool HasConfigDialog() const { return Loaded() && definition_.configProc != nullptr; }
    int InstanceDataSize() const { return Loaded() ? definition_.inst_data_size : 0; }
    void* InstanceData() const { return Loaded() ? activation_->filter_data : nullptr; }

    long OutputWidth() const { return dst_.w; }
    long OutputHeight() const { return dst_.h; }
    const HostBitmap& Destination() const { return dst_; }
    const HostBitmap& Source() const { return src_; }

private:
    // Names this object's records for addFilter, then runs f in the boundary.
    template <class F> bool Call(F f);

    FilterModule module_;
    FilterDefinition definition_;
    FilterActivation* activation_ = nullptr;
    std::vector<uint8_t> instanceData_;
    HostBitmap dst_, src_, last_;
    std::vector<uint8_t> dstBuffer_, srcBuffer_, lastBuffer_;
    size_t dstBytes_ = 0;  // bytes behind dst_.data
    FilterStateInfo state_{};
    FilterPreviewStub preview_;
    bool initialised_ = false;
    bool started_ = false;
    std::string error_;
};
