#include "playback/MidiPlayback.h"

#include "support/LangUnit.h"
#include "support/MessageBoxes.h"
#include "support/PathBytes.h"

namespace tunelet {

std::int32_t MidiState = msNotReady;
MusicTime MusicLength = 0;

namespace {

IEngineFactory* engineFactory = nullptr;

std::shared_ptr<IPerformance> Performance;
std::shared_ptr<ILoader> Loader;
std::shared_ptr<ISegment> Segment;
std::shared_ptr<ISegmentState> SegmentState;

MusicTime SegStartTime = 0;
MusicTime StartPoint = 0;
ReferenceTime StartRefTime = 0;
ReferenceTime PlayedTime = 0;

void stopPerformance() {
    Performance->stop();
}

void releasePreviousSegment() {
    if (!Segment) {
        return;
    }
    if (MidiState == msPlaying) {
        stopPerformance();
    }
    Segment->unload(*Performance);
    Segment.reset();
}

QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

void SetEngineFactory(IEngineFactory* factory) {
    engineFactory = factory;
}

void PlaybackModuleStartUp() {
    SegmentState.reset();
    Segment.reset();
    Loader.reset();
    Performance.reset();
    SegStartTime = 0;
    StartPoint = 0;
    StartRefTime = 0;
    PlayedTime = 0;
    MusicLength = 0;
    MidiState = msNotReady;
}

void PlaybackModuleEnd() {
    SegmentState.reset();
    Segment.reset();
    Loader.reset();
    Performance.reset();
}

void InitMusic() {
    if (!Performance && engineFactory) {
        Performance = engineFactory->createPerformance();
    }
    if (!Performance) {
        ShowFatalError(ErrTexts[0]);
        return;
    }
    if (Performance->addDefaultPort() != EngineResult::Ok) {
        ShowFatalError(ErrTexts[1]);
        return;
    }
    Loader.reset();
    Loader = engineFactory->createLoader();
    if (!Loader) {
        ShowFatalError(ErrTexts[2]);
        return;
    }
    MidiState = msNoFile;
}

void LoadMusic(const QString& FileName, const QString& DisplayName) {
    if (MidiState == msNotReady) {
        return;
    }
    SegmentState.reset();
    releasePreviousSegment();
    PlayedTime = 0;
    StartPoint = 0;

    const EngineResult result = Loader->getObject(EncodePathBytes(FileName).toStdString(), Segment);
    if ((result != EngineResult::Ok && result != EngineResult::PartialLoad) || !Segment) {
        Segment.reset();
        ShowWarning(ErrTexts[3] + DisplayName);
        MidiState = msNoFile;
        MusicLength = 0;
        return;
    }
    Segment->download(*Performance);
    MusicLength = Segment->length();
    Segment->setStartPoint(0);
    MidiState = msStopped;
}

void PlayMusic() {
    if (MidiState == msNotReady || !Segment) {
        return;
    }
    SegmentState.reset();
    SegmentState = Performance->playSegment(*Segment);
    if (!SegmentState) {
        return;
    }
    SegStartTime = SegmentState->startTime();
    StartRefTime = Performance->musicToReferenceTime(SegStartTime);
    MidiState = msPlaying;
}

void StopMusic() {
    if (Performance && MidiState != msNotReady) {
        stopPerformance();
    }
    if (!Segment) {
        return;
    }
    Segment->setStartPoint(0);
    SegmentState.reset();
    StartPoint = 0;
    PlayedTime = 0;
    MidiState = msStopped;
}

void PauseMusic() {
    if (MidiState != msPlaying) {
        return;
    }
    stopPerformance();
    ReferenceTime referenceNow = 0;
    MusicTime musicNow = 0;
    Performance->getTime(&referenceNow, &musicNow);
    PlayedTime += referenceNow - StartRefTime;
    StartPoint = WrappedMusicTime(std::int64_t{StartPoint} + musicNow - SegStartTime);
    Segment->setStartPoint(StartPoint);
    SegmentState.reset();
    MidiState = msPaused;
}

MusicTime GetMusicPos() {
    if (MidiState == msPlaying) {
        MusicTime musicNow = 0;
        Performance->getTime(nullptr, &musicNow);
        return WrappedMusicTime(std::int64_t{musicNow} - SegStartTime + StartPoint);
    }
    if (MidiState == msPaused) {
        return StartPoint;
    }
    return 0;
}

ReferenceTime GetPlayTime() {
    if (MidiState == msPlaying) {
        ReferenceTime referenceNow = 0;
        Performance->getTime(&referenceNow, nullptr);
        return referenceNow - StartRefTime + PlayedTime;
    }
    if (MidiState == msPaused) {
        return PlayedTime;
    }
    return 0;
}

QString FormatPlayTime(ReferenceTime Time) {
    const std::int64_t seconds = Time / kReferenceUnitsPerSecond;
    const auto hours = static_cast<std::uint8_t>(seconds / 3600);
    const std::int64_t rest = seconds % 3600;
    const auto minutes = static_cast<std::uint8_t>(rest / 60);
    const auto secs = static_cast<std::uint8_t>(rest % 60);
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') +
           twoDigits(secs);
}

bool IsMusicPlaying() {
    if (MidiState == msNotReady || !Performance || !Segment) {
        return false;
    }
    return Performance->isPlaying(*Segment);
}

void FreeMusic() {
    if (Segment && Performance) {
        Segment->unload(*Performance);
    }
    Segment.reset();
    if (Performance) {
        Performance->closeDown();
    }
    Performance.reset();
    Loader.reset();
}

} // namespace tunelet
