/*
 * Drives one plug-in from loading to unloading and owns the buffers it works on. The plug-in's
 * procedures are run through Call, which names the records to fill and turns an Except into a
 * false result with the text in error_. Load makes the activation that points at this object's
 * bitmaps, Start gives those bitmaps their buffers, and RunFrame copies a frame in, runs the
 * plug-in and copies the result out. When a step fails after loading, Unload undoes what was done,
 * guided by initialised_ and started_.
 */
#include "PluginHost.h"

#include <string.h>

#include <DebugTrace.h>

#include "HostFunctions.h"

template <class F> bool PluginHost::Call(F f)
{
    SetCurrentPluginRecords(&module_, &definition_);
    std::string message;
    if (CallPluginWith(f, &message))
        return true;
    error_ = message;
    DbgLog((LOG_ERROR, 1, "vdubwrap: the plug-in ended its call with an error: %s", message.c_str()));
    return false;
}

PluginHost::PluginHost()
{
    memset(&module_, 0, sizeof module_);
    memset(&definition_, 0, sizeof definition_);
}

PluginHost::~PluginHost()
{
    Unload();
}

// Shuts down in the reverse order of Load and Start. The procedures live in the module's code, so
// they run before FreeLibrary, and the instance data and frame buffers are released only after
// endProc and deinitProc, which may still use them. With nothing loaded it just resets the fields.
void PluginHost::Unload()
{
    const FilterFunctions* ff = HostFilterFunctions();
    if (started_) {
        if (definition_.endProc)
            Call([&] { definition_.endProc(activation_, ff); });
        started_ = false;
    }
    if (initialised_) {
        if (definition_.deinitProc)
            Call([&] { definition_.deinitProc(activation_, ff); });
        initialised_ = false;
    }
    delete activation_;
    activation_ = nullptr;
    instanceData_.clear();
    dstBuffer_.clear();
    srcBuffer_.clear();
    lastBuffer_.clear();
    dstBytes_ = 0;
    dst_.Clear();
    src_.Clear();
    last_.Clear();
    if (module_.hInstModule) {
        if (module_.deinitProc)
            Call([&] { module_.deinitProc(&module_, ff); });
        FreeLibrary(module_.hInstModule);
    }
    memset(&module_, 0, sizeof module_);
    memset(&definition_, 0, sizeof definition_);
}

bool PluginHost::Load(const char* path)
{
    Unload();
    error_.clear();
    if (!path || !*path) {
        error_ = "no plug-in path";
        return false;
    }
    HMODULE module = LoadLibraryA(path);
    if (!module) {
        error_ = "the module does not load";
        return false;
    }
    auto init =
        reinterpret_cast<FilterModuleInitProc>(reinterpret_cast<void*>(GetProcAddress(module, VDF_MODULE_INIT_EXPORT)));
    auto deinit = reinterpret_cast<FilterModuleDeinitProc>(
        reinterpret_cast<void*>(GetProcAddress(module, VDF_MODULE_DEINIT_EXPORT)));
    if (!init || !deinit) {
        error_ = "the module lacks the plug-in entries";
        FreeLibrary(module);
        return false;
    }
    module_.hInstModule = module;
    module_.initProc = init;
    module_.deinitProc = deinit;
    const FilterFunctions* ff = HostFilterFunctions();
    // The init entry can replace version with the plug-in's own, which is compared below.
    int version = kVdfHostApiVersion, compatible = kVdfHostApiCompatible, result = 1;
    // During this call the module registers its filter, and AddFilter fills definition_, which the
    // rest of Load reads.
    if (!Call([&] { result = init(&module_, ff, version, compatible); }) || result != 0) {
        // Call has already stored the text if Except ended the entry; the general message is for a
        // nonzero result.
        if (error_.empty())
            error_ = "the module's init entry failed";
        module_.deinitProc = nullptr;  // an init that failed has nothing to undo
        Unload();
        return false;
    }
    if (version <= kVdfOldestPluginApi) {
        error_ = "the plug-in's interface version is too old";
        Unload();
        return false;
    }
    activation_ = new FilterActivation();
    memset(activation_, 0, sizeof *activation_);
    // These pointers lead to members of this object, so it must stay in place while the plug-in is
    // loaded.
    activation_->filter = &definition_;
    activation_->dst = &dst_;
    activation_->src = &src_;
    activation_->last = &last_;
    if (definition_.inst_data_size > 0) {
        // Zero-filled and owned by the host. The vector must not be resized while filter_data
        // points into it.
        instanceData_.assign(static_cast<size_t>(definition_.inst_data_size), 0);
        activation_->filter_data = instanceData_.data();
    }
    if (definition_.initProc) {
        int r = 1;
        if (!Call([&] { r = definition_.initProc(activation_, ff); }) || r != 0) {
            if (error_.empty())
                error_ = "the plug-in's initProc failed";
            Unload();
            return false;
        }
        // Set only after initProc has succeeded, so a failed one is not followed by deinitProc.
        initialised_ = true;
    }
    return true;
}

void PluginHost::SetUpBitmaps(const BITMAPINFOHEADER& header)
{
    BITMAPINFOHEADER copy = header;
    dst_.init(nullptr, &copy);
    src_.init(nullptr, &copy);
    last_.init(nullptr, &copy);
    // The colour table pointer must not outlive the caller's header.
    dst_.palette = src_.palette = last_.palette = nullptr;
}

int PluginHost::Configure(HWND parent)
{
    if (!HasConfigDialog())
        return 1;
    // The preview is offered only while the dialog runs; during other calls ifp is null.
    activation_->ifp = &preview_;
    const bool ok = Call([&] { definition_.configProc(activation_, HostFilterFunctions(), parent); });
    activation_->ifp = nullptr;
    return ok ? 0 : 1;
}

bool PluginHost::Start(const BITMAPINFOHEADER& input)
{
    if (!Loaded())
        return false;
    const FilterFunctions* ff = HostFilterFunctions();
    // paramProc sizes the destination from the source, so both start as
    // the input frame.
    SetUpBitmaps(input);
    // Stays -1 when there is no paramProc, which selects the in-place layout below.
    long r = -1;
    if (definition_.paramProc && !Call([&] { r = definition_.paramProc(activation_, ff); })) {
        Unload();
        return false;
    }
    // Checked after paramProc because that may change the sizes. An empty destination is accepted,
    // an empty source is not.
    if (dst_.w < 0 || dst_.h < 0 || src_.w <= 0 || src_.h <= 0) {
        error_ = "the frame sizes are not usable";
        Unload();
        return false;
    }
    // The output is 32-bit whatever the input header said, so the pitch is w * 4 without padding
    // and fits the buffer. A paramProc that halves 640 x 480 gets a pitch of 1280 and a buffer of
    // 320 * 240 * 4 = 307200 bytes.
    dst_.depth = 32;
    dst_.AlignTo4();
    dstBuffer_.assign(static_cast<size_t>(dst_.w) * dst_.h * 4, 0);
    srcBuffer_.assign(static_cast<size_t>(src_.w) * src_.h * 4, 0);
    lastBuffer_.assign(srcBuffer_.size(), 0);
    src_.data = reinterpret_cast<Pixel32*>(srcBuffer_.data());
    last_.data = reinterpret_cast<Pixel32*>(srcBuffer_.data());
    if (r == 1) {
        dst_.data = reinterpret_cast<Pixel32*>(dstBuffer_.data());
        dstBytes_ = dstBuffer_.size();
    } else {
        // In place: the plug-in writes into the source.
        dst_.data = reinterpret_cast<Pixel32*>(srcBuffer_.data());
        dstBytes_ = srcBuffer_.size();
    }
    if (definition_.startProc) {
        int result = 1;
        if (!Call([&] { result = definition_.startProc(activation_, ff); }) || result != 0) {
            if (error_.empty())
                error_ = "the plug-in's startProc failed";
            Unload();
            return false;
        }
    }
    // From here on Unload calls endProc; a startProc that failed is not followed by it.
    started_ = true;
    return true;
}

long PluginHost::RunFrame(const uint8_t* in, size_t inLength, uint8_t* out, size_t outLength, long frame,
                          long microsecsPerFrame)
{
    // Start fills the source buffer and Unload empties it, so an empty one means not started.
    if (!Loaded() || srcBuffer_.empty())
        return -1;
    memcpy(srcBuffer_.data(), in, inLength < srcBuffer_.size() ? inLength : srcBuffer_.size());
    state_.lCurrentFrame = state_.lCurrentSourceFrame = frame;
    state_.lMicrosecsPerFrame = state_.lMicrosecsPerSrcFrame = microsecsPerFrame;
    state_.lSourceFrameMS = state_.lDestFrameMS = microsecsPerFrame / 1000 * frame;
    activation_->pfsi = &state_;
    if (definition_.runProc && !Call([&] { definition_.runProc(activation_, HostFilterFunctions()); }))
        return -1;
    const size_t wanted = static_cast<size_t>(dst_.w) * dst_.h * 4;
    // The least of three limits: the caller's room, the picture's size and the bytes really behind
    // dst_.data. The last one matters in place, where a destination larger than the source has
    // only the source buffer behind it.
    size_t n = outLength < wanted ? outLength : wanted;
    if (n > dstBytes_)
        n = dstBytes_;
    memcpy(out, dst_.data, n);
    return static_cast<long>(n);
}

// The string belongs to the plug-in, so the pointer must not be used after Unload.
const char* PluginHost::Name() const
{
    return Loaded() && definition_.name ? definition_.name : nullptr;
}
