// NeroBurn: an image burned on the virtual recorder (or, on the image
// drive, into the file the user-dialog callback chooses), reporting
// through the caller's progress record as it goes: major phases, phase
// texts, log lines, progress 0..100, the aborted poll and the idle
// callback, and ending with 6 when any of them asks to stop.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include <neroapi.h>

#include "NeroDrives.h"
#include "NeroScript.h"
#include "NeroSession.h"
#include "VirtualRecorder.h"

namespace {

class BurnReport {
public:
    explicit BurnReport(NeroProgress* progress) : m_progress(progress) {}

    void MajorPhase(int phase)
    {
        if (m_progress && m_progress->setMajorPhase)
            m_progress->setMajorPhase(m_progress->userData, phase, 0);
    }
    void Phase(const char* text)
    {
        if (m_progress && m_progress->setPhase)
            m_progress->setPhase(m_progress->userData, text);
    }
    void Log(int type, const std::string& text)
    {
        TheNeroSession().errorLog += (TheNeroSession().errorLog.empty() ? "" : "\r\n") + text;
        if (m_progress && m_progress->addLogLine)
            m_progress->addLogLine(m_progress->userData, type, text.c_str());
    }
    // One step of the burn: progress, the aborted poll, then idle time for
    // the caller's window; false once any of them asks to stop. A stop asked
    // for by progress or in idle time is followed by one more aborted poll:
    // it is where the caller confirms the abort.
    bool Step(int percent)
    {
        if (m_aborted)
            return false;
        if (m_progress && m_progress->progress && m_progress->progress(m_progress->userData, percent))
            m_aborted = true;
        PollAborted();
        const NeroSettings& settings = TheNeroSession().settings;
        if (!m_aborted && settings.idle && settings.idle(settings.idleUserData)) {
            m_aborted = true;
            PollAborted();
        }
        return !m_aborted;
    }
    void PollAborted()
    {
        if (m_progress && m_progress->aborted && m_progress->aborted(m_progress->userData))
            m_aborted = true;
    }
    bool Aborted() const { return m_aborted; }

private:
    NeroProgress* m_progress;
    bool m_aborted = false;
};

bool RecorderStep(void* context, int percent)
{
    return static_cast<BurnReport*>(context)->Step(percent);
}

int AskUser(int request, void* data)
{
    const NeroSettings& settings = TheNeroSession().settings;
    return settings.userDialog ? settings.userDialog(settings.userDialogUserData, request, data) : 0;
}

// The scripted requests, their answers kept for the test.
void RunScriptedDialogs()
{
    std::string answers;
    for (const NeroDialogStep& step : NeroScriptDialogs()) {
        int answer;
        if (step.request == NERO_DLG_FILESEL_IMAGE) {
            char buffer[NERO_FILESEL_BUFFER] = {};
            answer = AskUser(step.request, buffer);
            buffer[sizeof buffer - 1] = 0;
            NeroScriptWrite("ChosenFile", buffer);
        } else {
            answer = AskUser(step.request, reinterpret_cast<void*>(static_cast<intptr_t>(step.data)));
        }
        char entry[32];
        snprintf(entry, sizeof entry, "%s%d=%d", answers.empty() ? "" : " ", step.request, answer);
        answers += entry;
    }
    if (!answers.empty())
        NeroScriptWrite("Answers", answers);
}

// The image drive writes the image into a file the user names.
int BurnToImageFile(const std::string& image, BurnReport& report)
{
    char target[NERO_FILESEL_BUFFER] = {};
    if (AskUser(NERO_DLG_FILESEL_IMAGE, target) != NERO_DLG_ANSWER_OK)
        return NEROAPI_BURN_USER_ABORT;
    target[sizeof target - 1] = 0;
    if (!report.Step(0))
        return NEROAPI_BURN_USER_ABORT;
    if (!CopyFileA(image.c_str(), target, FALSE)) {
        report.Log(NERO_TEXT_ERROR, "Cannot write the image file " + std::string(target));
        DeleteFileA(target);
        return NEROAPI_BURN_FAILED;
    }
    if (!report.Step(100)) {
        DeleteFileA(target);
        return NEROAPI_BURN_USER_ABORT;
    }
    report.Log(NERO_TEXT_INFO, "Image written to " + std::string(target));
    return NEROAPI_BURN_OK;
}

int BurnOnRecorder(const NeroOpenedDevice& device, const std::string& image, BurnReport& report)
{
    int result = RecorderBurn(device.name.c_str(), RecorderKindOf(image.c_str()), image.c_str(), RecorderStep, &report);
    if (result == RECORDER_OK) {
        report.Log(NERO_TEXT_INFO, "Burn process completed successfully");
        return NEROAPI_BURN_OK;
    }
    if (result == RECORDER_ABORTED || report.Aborted()) {
        report.Log(NERO_TEXT_ERROR, "Burn process aborted by the user");
        return NEROAPI_BURN_USER_ABORT;
    }
    report.Log(NERO_TEXT_ERROR, std::string("Burn process failed: ") + RecorderResultText(result));
    return result == RECORDER_NO_DEVICE ? NEROAPI_BURN_INVALID_DRIVE : NEROAPI_BURN_FAILED;
}

}  // namespace

extern "C" int NERO_CALL NeroBurn(NeroDeviceHandle handle, int format, const void* record, uint32_t, uint32_t,
                                  NeroProgress* progress)
{
    NeroOpenedDevice* device = NeroDeviceOf(handle);
    if (!device)
        return NEROAPI_BURN_INVALID_DRIVE;
    if (!TheNeroSession().initialised)
        return NEROAPI_BURN_FUNCTION_NOT_ALLOWED;
    if (format != NERO_BURN_FORMAT_IMAGE || !record)
        return NEROAPI_BURN_UNKNOWN_CD_FORMAT;
    const NeroImageBurn* burn = static_cast<const NeroImageBurn*>(record);
    std::string image = burn->longFileName ? std::string(burn->longFileName)
                                           : std::string(burn->fileName, strnlen(burn->fileName, sizeof burn->fileName));

    BurnReport report(progress);
    TheNeroSession().errorLog.clear();
    report.MajorPhase(NERO_PHASE_START);
    report.Phase("Preparing to burn");
    report.Log(NERO_TEXT_INFO, "Image: " + image);
    report.Log(NERO_TEXT_INFO, "Drive: " + device->name);
    RunScriptedDialogs();

    int result;
    unsigned scripted = 0;
    report.MajorPhase(NERO_PHASE_WRITE);
    report.Phase(device->imageDrive ? "Writing the image file" : "Writing the disc");
    if (NeroScriptNumber("BurnResult", &scripted)) {
        result = static_cast<int>(scripted);
        for (int percent = 0; percent <= 100 && result != NEROAPI_BURN_USER_ABORT; percent += 25)
            if (!report.Step(percent))
                result = NEROAPI_BURN_USER_ABORT;
    } else {
        result = device->imageDrive ? BurnToImageFile(image, report) : BurnOnRecorder(*device, image, report);
    }
    report.MajorPhase(NERO_PHASE_DONE);
    report.Phase(result == NEROAPI_BURN_OK ? "Burn process completed" : "Burn process ended");
    return result;
}
