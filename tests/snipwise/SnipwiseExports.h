// The names Snipwise.dll must export: the C interface in both calling
// conventions and what callers written against its classes and probes
// bind. Shared by the DLL test (GetProcAddress) and check_exports.sh's
// list (objdump).
#ifndef SNIPWISE_TEST_SNIPWISEEXPORTS_H
#define SNIPWISE_TEST_SNIPWISEEXPORTS_H

#define SW_C_FUNCTIONS(X)                                                                                              \
    X(SW_version)                                                                                                      \
    X(SW_createSnipwiseCutter) X(SW_destroySnipwiseCutter) X(SW_addDestination) X(SW_addSource) X(SW_analyseSource)    \
        X(SW_addInterval) X(SW_generateDestination) X(SW_cutToPieces) X(SW_swapIntervals) X(SW_removeInterval)         \
            X(SW_deleteCutList) X(SW_getSourceIDFromInterval) X(SW_getIntervalTimesAfterCut) X(SW_frameRate)           \
                X(SW_numPictures) X(SW_numSources) X(SW_sourceType) X(SW_limitToMpeg1) X(SW_getSourceName)             \
                    X(SW_getDestName) X(SW_deleteSources) X(SW_deleteDestinations)

// Type-decorated and C names of the other exports.
static const char* const kOtherExports[] = {
    "_Z14SW_remultiplexPvPKci",
    "_Z14SW_remultiplexPvPU7stdcallFiiiiiEPKcS3_S3_i",
    "qorvCheckMpegFileType",
    "qorvIsMpegProgram",
    "_Z18qorvGetAspectRatioPKc",
    "qorvCheckMpegType",
    "qorvIsMpeg2File",
    "qorvIsMpeg2Program",
    "qorvIsMpeg1System",
    "qorvIsMpegFile",
    "qorvIsAC3",
    "_Z14qorvGetMuxratePKcS0_PiS1_",
    "_Z23qorvGetVideoAudioOffsetPKcPiS1_S1_",
    "_ZN4qorv12SystemStreamC1EP8hugefile",
    "_ZN4qorv8TimeCodeC1Ev",
    "_ZN4qorv14CutListElementC1EiPKNS_8TimeCodeES3_i",
    "_ZTVN4qorv12SystemStreamE",
    "_ZTVN4qorv14CutListElementE",
    "_ZTVN4qorv10PackHeaderE",
    "_ZTVN4qorv12PacketHeaderE",
    "_ZN4qorv17mpegAudioBitratesE",
    "_ZN4qorv22mpegAudioSamplingRatesE",
    "_ZN4qorv15mpegAudioLayersE",
    "_ZN4qorv17ac3BitrateIndexesE",
    "_ZN4qorv13ac3FrameSizesE",
    "_ZN4qorv14ac3FrequenciesE",
};

#endif
