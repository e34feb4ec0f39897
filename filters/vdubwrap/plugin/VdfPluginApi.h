// The video filter plug-in interface of .vdf modules, as both sides of it
// lay it out: the host's function table, the module and filter records, the
// activation a plug-in works on, the bitmap class with its 17 operations and
// the preview interface. Plug-ins are built by other compilers, so the order
// and size of every field and virtual slot is the contract; the host and
// the test plug-ins include this one header.
//
// Member functions use the 32-bit thiscall convention (this in ECX, the
// callee pops), which both MSVC and MinGW's g++ give virtual methods.
#pragma once

#include <windows.h>

#include <stdint.h>

typedef uint32_t Pixel32;
typedef uint8_t Pixel8;
typedef long PixCoord;
typedef long PixDim;
typedef long PixOffset;

// Versions exchanged by the module init entry: the host offers its own and
// the oldest it stays compatible with; the plug-in answers with its own in
// the first. Plug-ins at or below kVdfOldestPluginApi are refused.
enum {
    kVdfHostApiVersion = 10,
    kVdfHostApiCompatible = 4,
    kVdfOldestPluginApi = 3,
};

#define VDF_MODULE_INIT_EXPORT "VirtualdubFilterModuleInit2"
#define VDF_MODULE_DEINIT_EXPORT "VirtualdubFilterModuleDeinit"

struct FilterModule;
struct FilterDefinition;
struct FilterActivation;
struct FilterFunctions;

// A bitmap as plug-ins see it: the virtual table pointer, then the fields.
// Rows are stored bottom-up as in a DIB; pitch is the distance from one row
// to the next, modulo the pitch beyond one row's pixels.
class VBitmap {
public:
    // Slot order is the table plug-ins index (the header form of init
    // comes first).
    virtual VBitmap& init(void* data, BITMAPINFOHEADER* header) = 0;
    virtual VBitmap& init(void* data, PixDim w, PixDim h, int depth) = 0;
    virtual void MakeBitmapHeader(BITMAPINFOHEADER* header) const = 0;
    virtual void AlignTo4() = 0;
    virtual void AlignTo8() = 0;
    virtual void BitBlt(PixCoord x2, PixCoord y2, const VBitmap* src, PixCoord x1, PixCoord y1, PixDim dx,
                        PixDim dy) const = 0;
    virtual void BitBltDither(PixCoord x2, PixCoord y2, const VBitmap* src, PixDim x1, PixDim y1, PixDim dx, PixDim dy,
                              bool to565) const = 0;
    virtual void BitBlt565(PixCoord x2, PixCoord y2, const VBitmap* src, PixDim x1, PixDim y1, PixDim dx,
                           PixDim dy) const = 0;
    virtual bool BitBltXlat1(PixCoord x2, PixCoord y2, const VBitmap* src, PixCoord x1, PixCoord y1, PixDim dx,
                             PixDim dy, const Pixel8* table) const = 0;
    virtual bool BitBltXlat3(PixCoord x2, PixCoord y2, const VBitmap* src, PixCoord x1, PixCoord y1, PixDim dx,
                             PixDim dy, const Pixel32* table) const = 0;
    virtual bool StretchBltNearestFast(PixCoord x1, PixCoord y1, PixDim dx, PixDim dy, const VBitmap* src, double x2,
                                       double y2, double dx1, double dy1) const = 0;
    virtual bool StretchBltBilinearFast(PixCoord x1, PixCoord y1, PixDim dx, PixDim dy, const VBitmap* src, double x2,
                                        double y2, double dx1, double dy1) const = 0;
    virtual bool RectFill(PixCoord x1, PixCoord y1, PixDim dx, PixDim dy, Pixel32 colour) const = 0;
    virtual bool Histogram(PixCoord x, PixCoord y, PixCoord dx, PixCoord dy, long* counts, int type) const = 0;
    virtual bool BitBltFromYUY2(PixCoord x2, PixCoord y2, const VBitmap* src, PixCoord x1, PixCoord y1, PixDim dx,
                                PixDim dy) const = 0;
    virtual bool BitBltFromI420(PixCoord x2, PixCoord y2, const VBitmap* src, PixCoord x1, PixCoord y1, PixDim dx,
                                PixDim dy) const = 0;
    virtual void MakeBitmapHeaderNoPadding(BITMAPINFOHEADER* header) const = 0;

    Pixel32* data;
    Pixel32* palette;
    int depth;
    PixCoord w, h;
    PixOffset pitch;
    PixOffset modulo;
    PixOffset size;
    PixOffset offset;

protected:
    VBitmap() : data(nullptr), palette(nullptr), depth(0), w(0), h(0), pitch(0), modulo(0), size(0), offset(0) {}
    VBitmap(const VBitmap&) = default;
    VBitmap& operator=(const VBitmap&) = default;
    ~VBitmap() = default;
};

class VFBitmap : public VBitmap {
public:
    enum { NEEDS_HDC = 0x00000001L };
    DWORD dwFlags = 0;
    HDC hdc = nullptr;

protected:
    VFBitmap() = default;
    ~VFBitmap() = default;
};

typedef bool (*FilterPreviewButtonCallback)(bool enabled, void* context);
typedef void (*FilterPreviewSampleCallback)(VFBitmap* bitmap, long frame, long frameCount, void* context);

class IFilterPreview {
public:
    virtual void SetButtonCallback(FilterPreviewButtonCallback callback, void* context) = 0;
    virtual void SetSampleCallback(FilterPreviewSampleCallback callback, void* context) = 0;
    virtual bool isPreviewEnabled() = 0;
    virtual void Toggle(HWND parent) = 0;
    virtual void Display(HWND parent, bool show) = 0;
    virtual void RedoFrame() = 0;
    virtual void RedoSystem() = 0;
    virtual void UndoSystem() = 0;
    virtual void InitButton(HWND button) = 0;
    virtual void Close() = 0;
    virtual bool SampleCurrentFrame() = 0;
    virtual long SampleFrames() = 0;

protected:
    ~IFilterPreview() = default;
};

struct FilterStateInfo {
    long lCurrentFrame;
    long lMicrosecsPerFrame;
    long lCurrentSourceFrame;
    long lMicrosecsPerSrcFrame;
    long lSourceFrameMS;
    long lDestFrameMS;
};

// What a plug-in works on. The SDK declares dst and src as references;
// they occupy one pointer each.
struct FilterActivation {
    FilterDefinition* filter;
    void* filter_data;
    VFBitmap* dst;
    VFBitmap* src;
    VFBitmap* reserved0;
    VFBitmap* last;
    unsigned long x1, y1, x2, y2;
    FilterStateInfo* pfsi;
    IFilterPreview* ifp;
};

typedef int (*FilterInitProc)(FilterActivation* fa, const FilterFunctions* ff);
typedef void (*FilterDeinitProc)(FilterActivation* fa, const FilterFunctions* ff);
typedef int (*FilterRunProc)(const FilterActivation* fa, const FilterFunctions* ff);
typedef long (*FilterParamProc)(FilterActivation* fa, const FilterFunctions* ff);
typedef int (*FilterConfigProc)(FilterActivation* fa, const FilterFunctions* ff, HWND parent);
typedef void (*FilterStringProc)(const FilterActivation* fa, const FilterFunctions* ff, char* buffer);
typedef int (*FilterStartProc)(FilterActivation* fa, const FilterFunctions* ff);
typedef int (*FilterEndProc)(FilterActivation* fa, const FilterFunctions* ff);
typedef bool (*FilterScriptStrProc)(FilterActivation* fa, const FilterFunctions* ff, char* buffer, int length);
typedef void (*FilterStringProc2)(const FilterActivation* fa, const FilterFunctions* ff, char* buffer, int length);
typedef int (*FilterSerialize)(FilterActivation* fa, const FilterFunctions* ff, char* buffer, int length);
typedef void (*FilterDeserialize)(FilterActivation* fa, const FilterFunctions* ff, const char* buffer, int length);
typedef void (*FilterCopy)(FilterActivation* fa, const FilterFunctions* ff, void* dst);

typedef int(__cdecl* FilterModuleInitProc)(FilterModule* fm, const FilterFunctions* ff, int& version, int& compatible);
typedef void(__cdecl* FilterModuleDeinitProc)(FilterModule* fm, const FilterFunctions* ff);

struct FilterModule {
    FilterModule* next;
    FilterModule* prev;
    HINSTANCE hInstModule;
    FilterModuleInitProc initProc;
    FilterModuleDeinitProc deinitProc;
};

struct FilterDefinition {
    FilterDefinition* next;
    FilterDefinition* prev;
    FilterModule* module;
    const char* name;
    const char* desc;
    const char* maker;
    void* private_data;
    int inst_data_size;
    FilterInitProc initProc;
    FilterDeinitProc deinitProc;
    FilterRunProc runProc;
    FilterParamProc paramProc;
    FilterConfigProc configProc;
    FilterStringProc stringProc;
    FilterStartProc startProc;
    FilterEndProc endProc;
    void* script_obj;
    FilterScriptStrProc fssProc;
    FilterStringProc2 stringProc2;
    FilterSerialize serializeProc;
    FilterDeserialize deserializeProc;
    FilterCopy copyProc;
};

// InitVTables fills the one entry plug-ins hold: the host's bitmap table.
struct FilterVTbls {
    void* pvtblVBitmap;
};

struct FilterFunctions {
    FilterDefinition* (*addFilter)(FilterModule* module, FilterDefinition* definition, int size);
    void (*removeFilter)(FilterDefinition* definition);
    bool (*isFPUEnabled)();
    bool (*isMMXEnabled)();
    void (*InitVTables)(FilterVTbls* tables);
    void (*ExceptOutOfMemory)();
    void (*Except)(const char* format, ...);
    long (*getCPUFlags)();
    long (*getHostVersionInfo)(char* buffer, int length);
};
