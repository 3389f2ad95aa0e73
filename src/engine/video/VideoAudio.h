#pragma once

#include "engine/video/VideoError.h"
#include "engine/video/VideoSource.h"

#include <QString>
#include <QVector>

#include <memory>

struct AVCodecParameters;

// The audio that goes with an export's videos, prepared once for all
// outputs: each source stream chosen is copied where the container takes
// its codec, and otherwise decoded and encoded once (PCM for MOV, AAC for
// MP4), so every output muxes the same packets.
class VideoAudio
{
public:
    enum class Mode {
        None,  // no audio
        First, // the source's first audio stream in every output
        All,   // all of them
        File,  // the first stream once, in a file of its own beside the outputs
    };

    ~VideoAudio();
    VideoAudio(const VideoAudio&) = delete;
    VideoAudio& operator=(const VideoAudio&) = delete;

    // "none", "first", "all" or "file"; false for anything else.
    static bool ModeFromName(const QString& i_Name, Mode* o_Mode);

    // The audio of i_Source for files of i_Container (FFmpeg's muxer name:
    // "mp4", "mov", "matroska"; ignored for File, which picks its own).
    // Null without error for Mode::None or a source without audio; null
    // with o_Error set when the audio cannot be prepared.
    static std::unique_ptr<VideoAudio> Create(const VideoSource& i_Source, Mode i_Mode, const char* i_Container,
                                              VideoError* o_Error);

    // For Mode::File: the muxer and the extension of the audio file.
    const char* fileContainer() const;
    const char* fileExtension() const;

    int trackCount() const;
    const AVCodecParameters* trackParameters(int i_Track) const;
    void trackTimeBase(int i_Track, int* o_Numerator, int* o_Denominator) const;
    bool transcoded(int i_Track) const;

    // The tracks' packets for the source's packets (VideoSource::takeAudio);
    // their stream is the track. False, with error() set, when decoding or
    // encoding failed.
    bool convert(const QVector<VideoAudioPacket>& i_Packets, QVector<VideoAudioPacket>* o_Packets);
    // What the encoders still hold, once the source is done.
    bool flush(QVector<VideoAudioPacket>* o_Packets);
    const VideoError& error() const;

private:
    VideoAudio();
    struct Data;
    std::unique_ptr<Data> d;
};
