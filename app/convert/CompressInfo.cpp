/*
 * Returns a used stream decision to its defaults, so no pin, mode or path outlives its conversion.
 */
#include "CompressInfo.h"

void CompressInfo::Reset()
{
    m_VideoType.Clear();
    m_AudioType.Clear();
    m_pVideoPin = nullptr;
    m_pAudioPin = nullptr;
    m_nVideoMode = Encode;
    m_nAudioMode = Encode;
    m_nTrackKind = 0;
    m_nAudioKind = 0;
    m_BasePath = "";
    m_VideoFile = "";
    m_AudioFile = "";
    m_AudioExtension = "mpa";
}
