// The preprocessing filter chain: the geometry of the picture and the
// filters that make it (deinterlacing, colour conversion, rotation,
// VirtualDub plug-ins, crop, de-anamorphing, pan-and-scan, resize, the
// second stretch pass and the null transform).
#include "CPreprocessing.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <uuids.h>

#include <preprocessing_filters.h>
#include <resize_interfaces.h>
#include <vdubwrap_interface.h>

#include "AppRegistry.h"
#include "ConvertMessages.h"
#include "ConvertOptions.h"
#include "SettingsAccess.h"
#include "SourceAspect.h"
#include "kstCompressProfile.h"
#include "nBaseFilter.h"
#include "nFilterGraph.h"

int Round16(double x)
{
    // Halves go up: 360 gives 368, and 359 gives 352. Meant for sizes of 0 or more, since the
    // truncation goes towards zero.
    return static_cast<int>(std::trunc((x + 8) * 0.0625)) * 16;
}

int RoundUp16(double x)
{
    // A multiple of 16 stays as it is: 352 gives 352, and 353 gives 368.
    return static_cast<int>(std::trunc((x + 15) * 0.0625)) * 16;
}

namespace {

// The resizer (sizefast) in all its roles.
const GUID kResizer = {0x9346e888, 0x1e1b, 0x4f85, {0x88, 0x62, 0xb9, 0x2b, 0xae, 0x5b, 0xac, 0x0a}};

bool IsMpeg(int format)
{
    // True for VCD (50), SVCD (82) and DVD (83). AVI (128) and the codes above it have none of
    // these seven bits.
    return (format & 127) != 0;
}

}  // namespace

ChainGeometry CPreprocessing::ComputeGeometry(int srcW, int srcH, int hMargin, int vMargin, int format,
                                              int sourceAspect, bool timelineExport) const
{
    ChainGeometry g;
    // Crop window.
    const int cropMode = m_StandardCrop.GetMode();
    if (cropMode == CStandardCrop::PerTrack) {
        // The margins count for each side, so a vMargin of 72 leaves 432 of 576 lines. This mode
        // activates the crop stage even when both margins are 0.
        g.cropW = srcW - 2 * hMargin;
        g.cropH = srcH - 2 * vMargin;
        g.cropActive = true;
    } else if (cropMode != CStandardCrop::Auto && cropMode != CStandardCrop::OneToOne) {
        // A window as large as the source cuts nothing, so no crop stage is planned for it.
        if (m_StandardCrop.GetWidth() != srcW || m_StandardCrop.GetHeight() != srcH) {
            g.cropW = m_StandardCrop.GetWidth();
            g.cropH = m_StandardCrop.GetHeight();
            g.cropActive = true;
        }
    }

    // Aspect mode.
    g.aspectMode = m_AspectRatio;
    // Auto is resolved for the three disc formats only; other formats go on with mode 0. A 16:9
    // source stays anamorphic on DVD (mode 4) and becomes mode 1 on VCD and SVCD.
    if (g.aspectMode == 0) {
        if (format == kstCompressProfile::FormatVCD || format == kstCompressProfile::FormatSVCD)
            g.aspectMode = 1;
        else if (format == kstCompressProfile::FormatDVD)
            g.aspectMode = sourceAspect == 3 ? 4 : 1;
    }

    bool sizeDiffers = false;
    const int resMode = m_Resolution.GetMode();
    if (resMode != CResolution::Auto) {
        // An active crop window takes the place of the chosen size. The heights compared below are
        // then equal, so a resize follows only if aspect mode 2 forces one.
        if (g.cropActive) {
            g.outW = g.cropW;
            g.outH = g.cropH;
        } else {
            g.outW = m_Resolution.GetWidth();
            g.outH = m_Resolution.GetHeight();
        }
    } else if (IsMpeg(format)) {
        // A source already 704 or 720 pixels wide passes its own width on as the DVD width; any
        // other, such as 640, passes 704.
        const int dvdW = (srcW == 704 || srcW == 720) ? srcW : 704;
        int stdW = 0, stdH = 0;
        kstCompressProfile::GetMpegPictureSize(format, m_TVStandard, srcH, stdW, stdH, dvdW);
        int w = stdW;
        if (format == kstCompressProfile::FormatSVCD) {
            // SVCD is made in two passes: the main resizer aims at a width of 720, and the second
            // stretch squeezes that to 480.
            w = 720;
            g.stretch2 = true;
            g.stretchW = 480;
        } else if (format == kstCompressProfile::FormatDVD && sourceAspect != 3 && g.aspectMode == 4) {
            // A source that isn't 16:9 but is to become anamorphic is first fitted into a
            // 960-pixel-wide picture, then squeezed by 4:3 to 720. Mode 1 makes the resizer use
            // geometry mode 2 below instead of 0, and it is also the mode BuildFilterChain records
            // for this build.
            w = 960;
            g.stretch2 = true;
            g.stretchW = 720;
            g.aspectMode = 1;
        }
        if (m_StandardRotation == 1 || m_StandardRotation == 3) {
            g.outW = stdH;
            g.outH = w;
        } else {
            g.outW = w;
            g.outH = stdH;
        }
        // Set in this branch alone: an automatic MPEG size has to be reached exactly, so any
        // difference from the source forces the resizer.
        sizeDiffers = g.outW != srcW || g.outH != srcH;
    } else {
        g.outW = srcW;
        g.outH = srcH;
    }

    const bool force = g.aspectMode == 2 || sizeDiffers;
    // Auto and 1:1 get a resizer only when forced; every other resolution mode goes on to compare
    // sizes. For example, a 640x480 source for a 720x576 target in Auto mode is forced through
    // sizeDiffers.
    if (!((resMode == CResolution::Auto || resMode == CResolution::OneToOne) && !force)) {
        const bool differs = g.cropActive ? g.cropH != g.outH : (g.outW != srcW || g.outH != srcH);
        if (differs || force)
            g.resizeOn = true;
    }

    // Mode 4 is the one mode that keeps a 16:9 source anamorphic; all others have to undo the
    // squeeze.
    g.deanamorph = sourceAspect == 3 && g.aspectMode != 4;
    // The first match wins, and pathKind names the stage that rounds its size to multiples of 16.
    // Other formats keep 0, so their sizes are passed on unrounded.
    if (IsMpeg(format)) {
        if (g.stretch2) {
            g.pathKind = 1;
        } else if (g.resizeOn) {
            g.pathKind = 2;
        } else if (g.deanamorph) {
            g.pathKind = 3;
        } else if (g.cropActive) {
            g.pathKind = 4;
        } else if (srcW % 16 != 0 || srcH % 16 != 0) {
            // No stage would change the size here, yet the MPEG picture has to consist of whole
            // 16-pixel blocks. A 700x476 source is therefore scaled up to 704x480 through the
            // ordinary resize path.
            g.outW = RoundUp16(srcW);
            g.outH = RoundUp16(srcH);
            g.resizeOn = true;
            g.pathKind = 2;
            g.aspectMode = 1;
        }
    }
    // Drops the main resizer but leaves crop, de-anamorphing and the second stretch. It has to
    // come after the choice of pathKind and before rgbOutput, which reads resizeOn.
    if (timelineExport)
        g.resizeOn = false;
    // 6144 is 2048 + 4096, the codes of 3GP and MP4. Together with the MPEG test this leaves RGB
    // output to AVI, WMV, RealVideo and QuickTime, and there only if some stage touches the
    // picture.
    g.rgbOutput = (g.resizeOn || g.cropActive || g.deanamorph) && !IsMpeg(format) && (format & 6144) == 0;
    g.resizerMode = (g.aspectMode == 3 || g.aspectMode == 5) ? 3 : (g.aspectMode == 4 ? 0 : 2);
    return g;
}

bool CPreprocessing::NeedsSupersampling(int srcW, int srcH, int outW, int outH)
{
    // An unknown size counts as "no" and must not reach the divisions below.
    if (!srcW || !srcH || !outW || !outH)
        return false;
    // Shrinking to two thirds or less in either direction is enough: 720 to 352 gives 2.05, while
    // 720 to 704 gives 1.02. Enlarging gives a ratio below 1 and doesn't count.
    return std::fabs(static_cast<double>(srcW) / outW) >= 1.5 || std::fabs(static_cast<double>(srcH) / outH) >= 1.5;
}

namespace {

// The growing end of the chain. Both members are references, so Advance moves the caller's own
// pin, and each stage connects to whatever the stage before left there.
struct Chain {
    DirectShow::nFilterGraph& graph;
    DirectShow::iPin& pin;

    // Creates the filter into holder and adds it under the name.
    bool Add(DirectShow::nBaseFilter& holder, const CLSID& clsid, const char* name)
    {
        return AddFilterByCLSID(graph, holder, clsid, name);
    }
    bool Connect(DirectShow::nBaseFilter& filter) { return graph.ConnectPinToFilter(pin, filter); }
    void Advance(DirectShow::nBaseFilter& filter) { pin = filter.GetOutputPin(0); }
    // Saves the graph as it stands at the failure and passes the result through, so that a stage
    // can log and leave in one statement.
    int Fail(const wchar_t* graphFile, int result)
    {
        graph.SaveGraphFile(graphFile);
        return result;
    }
};

// The interface comes with a reference that the caller must release. Null means that there is no
// filter or that it doesn't offer IResize.
IResize* QueryResize(DirectShow::nBaseFilter& filter)
{
    IResize* resize = nullptr;
    IBaseFilter* held = filter;
    if (!held || FAILED(held->QueryInterface(IID_IResize, reinterpret_cast<void**>(&resize))))
        return nullptr;
    return resize;
}

void OfferRgb24(IResize* resize, const ChainGeometry& g)
{
    // Must run before the filter is connected, because the media type is agreed on during the
    // connection. Without a crop window the size is given as 0x0.
    if (!g.rgbOutput)
        return;
    DirectShow::nMediaType type;
    SIZE size = {g.cropActive ? g.cropW : 0, g.cropActive ? g.cropH : 0};
    type.SetRGBVideo(24, size);
    resize->put_MediaType(&type);
}

// StageMissing lets the build go on without the stage, whereas StageFailed makes BuildFilterChain
// return 59.
enum { StageMissing, StageFailed, StageBuilt };

// A resizer stage behind the current pin: created and added under the name
// (else the missing line is logged), offered the RGB type, connected (the
// failure saved as a debug graph) and then sized; the current pin moves to
// its output, also when it lacks IResize.
int ResizerStage(Chain& chain, DirectShow::nBaseFilter& filter, const char* name, const char* missingLine,
                 const char* connectLine, const ChainGeometry& g, const std::function<void(IResize*)>& size)
{
    if (!chain.Add(filter, kResizer, name)) {
        ConvertLog("%s", missingLine);
        return StageMissing;
    }
    if (IResize* resize = QueryResize(filter)) {
        OfferRgb24(resize, g);
        ConvertLog("%s", connectLine);
        if (!chain.Connect(filter)) {
            // Released on this path too, since the function returns before the normal release
            // below.
            resize->Release();
            chain.Fail(L"qz_error.grf", 59);
            return StageFailed;
        }
        // Runs after the connection, so that the callback can ask for the size that really arrives
        // from the stage before.
        size(resize);
        resize->Release();
    }
    chain.Advance(filter);
    return StageBuilt;
}

}  // namespace

int CPreprocessing::BuildFilterChain(DirectShow::nFilterGraph& graph, DirectShow::iPin& pin, int hMargin,
                                     int vMargin, int format)
{
    DirectShow::NoThrowScope noThrow;
    Chain chain{graph, pin};
    // The null transform can be requested by the registry value, by a Cinepak source type found
    // below, or by WMV output at the end.
    bool useNull = AppRegGetInt(REGVAL_USE_NULL_FILTER, 0) != 0;
    int srcW = 0, srcH = 0;
    {
        const DirectShow::nMediaType type = pin.GetPreferredMediaType(true);
        if (type.majortype != GUID_NULL) {
            const SIZE size = type.GetImageSize();
            srcW = size.cx;
            // A bitmap stored top-down has a negative height. If the pin has no preferred type,
            // both sizes stay 0.
            srcH = std::abs(static_cast<int>(size.cy));
        }
    }
    // Works with the source size before any filter. The stages below still change this copy: a
    // missing resizer clears resizeOn, and rounding rewrites outW and outH.
    ChainGeometry g = ComputeGeometry(srcW, srcH, hMargin, vMargin, format, g_SourceAspectCode, g_bTimelineExport != 0);
    // The decided mode belongs to this build (the encoder configuration
    // reads it); the stored setting stays as the user chose it.
    m_nBuildAspect = g.aspectMode;
    if (m_Resolution.GetMode() == CResolution::Auto && IsMpeg(format) && (srcW == 704 || srcW == 720))
        ConvertLog("Setting DVD Image Width %d", srcW);
    if (g.resizeOn && !g_bTimelineExport)
        ConvertLog("resize %d %d", m_Resolution.GetWidth(), m_Resolution.GetHeight());

    // Pin types.
    bool rgb555 = false;
    if (pin.IsValid()) {
        nArray<DirectShow::nMediaType> types;
        if (!pin.GetMediaTypes(types) || types.GetSize() == 0)
            ConvertLog("No MediaTypes found!");
        for (int i = 0; i < types.GetSize(); ++i) {
            const GUID& subtype = types[i].subtype;
            // A video subtype made from a four-character code keeps that code in Data1, and in
            // memory its bytes stand in reading order. This makes the plain text comparison
            // possible.
            if (std::memcmp(&subtype.Data1, "cvid", 4) == 0) {
                ConvertLog("found Cinepak");
                useNull = true;
            }
            if (subtype == MEDIASUBTYPE_RGB555) {
                ConvertLog("found an connectable Pin");
                rgb555 = true;
                // Ends the scan, so types listed after the first RGB555 one are not examined.
                break;
            }
        }
    }

    // Deinterlacing.
    if (m_GeneralSettings.DeInterlace > 0) {
        ConvertLog("Adding Tervalis Transform-Filter");
        DirectShow::nBaseFilter transform;
        // A missing filter is merely logged and the picture stays interlaced, but one that is
        // present and refuses the connection ends the build with 4.
        if (!chain.Add(transform, CLSID_ImageTransform, "Image Transform Filter")) {
            ConvertLog("Transform-Filter not found");
        } else {
            ConvertLog("Connecting Image filter...");
            if (!chain.Connect(transform))
                return chain.Fail(L"qz_error_imgfilter.grf", 4);
            ConvertLog("Configure FFilter");
            // These values go under ffdshow's settings key, not through an interface of the filter
            // just connected.
            SetSettingInt("Software\\GNU\\ffdshow\\default", "isDeinterlace", 1);
            SetSettingInt("Software\\GNU\\ffdshow\\default", "deinterlaceMethod", 0);
            chain.Advance(transform);
        }
    }

    // Colour conversion and rotation.
    if (rgb555 || g.rgbOutput || m_StandardRotation != 0) {
        // With VirtualDub filters switched on, no converter is placed here; for MPEG formats one
        // follows after the plug-ins.
        if (m_GeneralSettings.VDubFilter == 0) {
            ConvertLog("need a color space converter");
            ConvertLog("Adding Color Space Converter Filter");
            DirectShow::nBaseFilter converter;
            chain.Add(converter, CLSID_Colour, "Color Space Converter");
            ConvertLog("Connecting VideoPin and Color Space Converter");
            // The converter is optional: if it can't be connected, the graph is saved, the pin
            // stays where it was and the build goes on.
            if (chain.Connect(converter))
                chain.Advance(converter);
            else
                graph.SaveGraphFile(L"qz_error_color.grf");
        }
        if (m_StandardRotation != 0) {
            ConvertLog("create the flipfilter");
            ConvertLog("add the flipfilter");
            DirectShow::nBaseFilter flip;
            chain.Add(flip, CLSID_FlipFilter, "FlipFilter");
            // Not optional like the converter: going on would deliver an unrotated picture.
            if (!chain.Connect(flip))
                return chain.Fail(L"qz_error.grf", 59);
            ConvertLog("Configuring the FlipFilter");
            IFlipFilter* turn = nullptr;
            IBaseFilter* held = flip;
            if (held && SUCCEEDED(held->QueryInterface(IID_IFlipFilter, reinterpret_cast<void**>(&turn))) && turn) {
                // The setting counts quarter turns, so 1 gives 90 and 3 gives 270 degrees.
                turn->SetAngle(90 * m_StandardRotation);
                turn->Release();
                // The turn changes the output size: connect downstream afresh.
            } else {
                ConvertLog("Can't get the flipfilter-interface");
            }
            chain.Advance(flip);
        }
    }

    // VirtualDub plug-ins.
    if (m_GeneralSettings.VDubFilter != 0) {
        // Each plug-in gets a host filter of its own, connected to the output of the one before,
        // so the order of the list is the order of processing.
        for (int i = 0; i < m_VDubs.GetSize(); ++i) {
            CVDubSetting& setting = m_VDubs[i];
            ConvertLog("create and add VirtualDub filter");
            DirectShow::nBaseFilter host;
            chain.Add(host, CLSID_Vdubwrap, "vdub");
            ConvertLog("Connecting VideoPin and vdub");
            if (!chain.Connect(host))
                return chain.Fail(L"qz_error.grf", 52);
            IVdubwrap* vdub = nullptr;
            IBaseFilter* held = host;
            if (held && SUCCEEDED(held->QueryInterface(IID_IVdubwrap, reinterpret_cast<void**>(&vdub))) && vdub) {
                // Zero means loaded. Otherwise the host stays in the chain without a started
                // plug-in, and the build continues with the next setting.
                if (vdub->LoadFilter(setting.path) == 0) {
                    ConvertLog("VirtualDub filter loaded.");
                    // Stored data of another size belongs to another plug-in
                    // or version: the plug-in starts as without data.
                    bool taken = false;
                    if (setting.serialized && setting.GetData()) {
                        // Captured data always has a positive size, so -1 can't match it if the
                        // call leaves the variable unset.
                        int blobSize = -1;
                        vdub->GetBlobSize(&blobSize);
                        if (blobSize == setting.size)
                            taken = vdub->SetBlob(setting.GetData(), setting.size) == 0;
                    }
                    // Covers missing data, another size and data refused by SetBlob alike. Either
                    // way the settings are in place before StartFilter.
                    if (!taken && setting.canConfigure)
                        vdub->Configure(1);
                    vdub->StartFilter();
                }
                vdub->Release();
            }
            chain.Advance(host);
        }
        // Supplies the converter that was left out ahead of the plug-ins.
        if (IsMpeg(format)) {
            ConvertLog("need a vdub color space converter");
            ConvertLog("Adding Color Space Converter Filter");
            DirectShow::nBaseFilter converter;
            chain.Add(converter, CLSID_Colour, "Color Space Converter VDub");
            ConvertLog("Connect Color Space Converter");
            chain.Connect(converter);
            chain.Advance(converter);
        }
    }

    // Crop window.
    if (g.cropActive) {
        ConvertLog("Adding Tervalis cropping filter");
        DirectShow::nBaseFilter cropper;
        if (!chain.Add(cropper, kResizer, "Tervalis cropper")) {
            ConvertLog("Resizing & cropping filter not found");
            // The main resizer is the same filter class as the cropper, so it would be missing as
            // well.
            g.resizeOn = false;
        } else {
            if (IResize* resize = QueryResize(cropper)) {
                OfferRgb24(resize, g);
                int w = g.cropW, h = g.cropH;
                // With this path no later stage rescales the MPEG picture, so the window itself
                // must be rounded: 718x430 becomes 720x432. On other paths the exact window is
                // cut.
                if (g.pathKind == 4) {
                    w = Round16(w);
                    h = Round16(h);
                }
                // Unlike in ResizerStage, the size is set before connecting; it is known in
                // advance and needs no input size. Both cropping stages pass 1 as the third
                // argument, the two stretch stages 0.
                resize->put_Size(w, h, 1);
                resize->Release();
                ConvertLog("Connecting cropping filter...");
                if (!chain.Connect(cropper))
                    return chain.Fail(L"qz_error.grf", 59);
            }
            chain.Advance(cropper);
        }
    }

    // De-anamorphing.
    if (g.deanamorph) {
        ConvertLog("Adding Tervalis stretch filter");
        DirectShow::nBaseFilter stretch;
        const int result = ResizerStage(chain, stretch, "Tervalis resize (de-anamorphing)", "Resizing & cropping filter not found",
                                        "Connecting stretch filter...", g, [&](IResize* resize) {
                                            int w = 0, h = 0;
                                            resize->get_InputSize(&w, &h);
                                            // Both ways undo the 4:3 squeeze: 720x576 becomes
                                            // 720x432. Below 192 lines the picture is widened
                                            // instead, so it doesn't lose lines: 176x144 becomes
                                            // 234x144.
                                            if (h >= 192)
                                                h = static_cast<int>(h * 0.75);
                                            else
                                                w = static_cast<int>(w * 1.3333333333333333);
                                            // On this path the stage delivers the final MPEG size,
                                            // so it rounds here; otherwise a later stage sets the
                                            // size.
                                            if (g.pathKind == 3) {
                                                w = Round16(w);
                                                h = Round16(h);
                                            }
                                            resize->put_Size(w, h, 0);
                                        });
        // As with the cropper, the missing class also rules out the main resizer.
        if (result == StageMissing)
            g.resizeOn = false;
        else if (result == StageFailed)
            return 59;
    }

    // Resizing.
    if (g.resizeOn) {
        // Aspect mode 2 cuts the sides before the resize. A missing filter isn't handled here,
        // because the main resizer just below meets and logs the same condition.
        if (g.aspectMode == 2) {
            ConvertLog("Adding Tervalis crop filter");
            DirectShow::nBaseFilter panScan;
            if (ResizerStage(chain, panScan, "Tervalis crop", "Resizing & cropping filter not found",
                             "Connecting stretch filter...", g, [](IResize* resize) {
                                 int w = 0, h = 0;
                                 resize->get_InputSize(&w, &h);
                                 // The factor is 1 / 1.15, so 720 becomes 626. An odd width is
                                 // raised to the next even one: 480 gives 417, then 418.
                                 w = static_cast<int>(w * 0.8695652173913044);
                                 if (w % 2)
                                     w += 1;
                                 resize->put_Size(w, h, 1);
                             }) == StageFailed)
                return 59;
        }
        ConvertLog("Adding Tervalis Resizer");
        DirectShow::nBaseFilter resizer;
        const int result =
            ResizerStage(chain, resizer, "Tervalis Resizer", "Resizer Filter not found", "Connecting Resizer filter...", g,
                         [&](IResize* resize) {
                             if (g.pathKind == 2) {
                                 // Written back into g because the supersampling test below
                                 // compares with the size really set. On path 1 the rounding is
                                 // left to the second stretch pass.
                                 g.outW = Round16(g.outW);
                                 g.outH = Round16(g.outH);
                             }
                             resize->put_Size(g.outW, g.outH, g.resizerMode);
                         });
        if (result == StageFailed)
            return 59;
        // Compares with the original source size, not with what is left after cropping or
        // de-anamorphing.
        if (result == StageBuilt && NeedsSupersampling(srcW, srcH, g.outW, g.outH)) {
            IResizer2* resizer2 = nullptr;
            IBaseFilter* held = resizer;
            // IResizer2 is an extra: a resizer without it stays in the chain with its own
            // interpolation.
            if (held && SUCCEEDED(held->QueryInterface(IID_IResizer2, reinterpret_cast<void**>(&resizer2))) &&
                resizer2) {
                resizer2->SetInterpolation(8);
                resizer2->Release();
                ConvertLog("Resizer2 Filter - SUPERSAMPLING MODE");
            } else {
                ConvertLog("old Resizer Filter - no IResizer2 support");
            }
        }
    }

    // Stretch pass 2.
    if (g.stretch2) {
        // Narrows the 720 or 960 wide picture to its final 480 or 720 and keeps the height. The
        // stage doesn't depend on resizeOn, so it also runs in a timeline export.
        ConvertLog("Adding Tervalis stretch filter");
        DirectShow::nBaseFilter stretch;
        if (ResizerStage(chain, stretch, "Tervalis resize (stretchPass2)", "Resizing & cropping filter not found",
                         "Connecting stretch filter...", g, [&](IResize* resize) {
                             int w = g.stretchW, h = g.outH;
                             // stretch2 is set for MPEG formats only, so pathKind is 1 whenever
                             // this stage runs.
                             if (g.pathKind == 1) {
                                 w = Round16(w);
                                 h = Round16(h);
                             }
                             resize->put_Size(w, h, 0);
                         }) == StageFailed)
            return 59;
    }

    // Null transform.
    if (format == kstCompressProfile::FormatWMV || useNull) {
        ConvertLog("Adding Tervalis NULL-Transform-Filter");
        DirectShow::nBaseFilter nullFilter;
        if (!chain.Add(nullFilter, CLSID_NullTransform, "Tervalis NULL Filter"))
            ConvertLog("NULL-Transform-Filter not found");
        ConvertLog("Connecting Video Pin with Nullfilter");
        // A null transform that was asked for but can't be connected ends the build with 3, even
        // though it is the last stage.
        if (!chain.Connect(nullFilter))
            return chain.Fail(L"qz_error.grf", 3);
        chain.Advance(nullFilter);
    }
    // The caller's pin now stands at the output of the last stage added. After an earlier return
    // it stands at the last stage that was passed.
    return 0;
}
