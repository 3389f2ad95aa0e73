#pragma once

#include "engine/video/VideoAudio.h"
#include "engine/video/VideoCodecs.h"
#include "engine/video/VideoEncoder.h"

#include <QString>
#include <QStringList>

#include <optional>

// How a page's moving source (a video or a sequence of pictures) is written,
// as the user chose it: the same for every output of the export. A page
// keeps one beside its set-up, and its configuration stores the members
// that differ from the defaults (see SourceMembers).
struct VideoSettings
{
    // A name of VideoCodecs ("h264", "prores", ...) or kPngName: a folder of
    // PNG files per output, one file per frame.
    QString codec = QStringLiteral("h264");
    int crf = -1;                 // -1: the codec's default, where it takes one
    qint64 bitRate = 0;           // bits per second; 0: quality by CRF
    bool constantBitRate = false; // holds bitRate, for players that need it
    QString preset;               // empty: the codec's default, where it has presets
    int gop = 0;                  // frames from one keyframe to the next; 0: one second
    VideoAudio::Mode audio = VideoAudio::Mode::None;

    static const char* const kPngName; // "png"

    bool operator==(const VideoSettings& i_Other) const;
    bool operator!=(const VideoSettings& i_Other) const { return !(*this == i_Other); }

    bool pngFiles() const { return codec == QLatin1String(kPngName); }
    // The video codec named, none for PNG files or an unknown name.
    std::optional<VideoCodec> videoCodec() const;

    // Why these settings cannot be used with this FFmpeg, as a whole sentence
    // naming what is wrong (an unknown or missing codec, a quality the codec
    // does not take, sound with PNG files), or an empty string.
    QString problem() const;

    // The encoder's settings (one thread; the export chooses them).
    VideoEncoderSettings encoderSettings() const;

    // The codecs this FFmpeg can write, PNG files last, as the user names them.
    static QStringList AvailableCodecNames();
    // A bit rate as given: bits per second, or with k or M ("8M", "25000k",
    // "2.5M"); false for anything else or a rate that is not positive.
    static bool ParseBitRate(const QString& i_Text, qint64* o_BitRate);
    // The name of an audio mode: "none", "first", "all" or "file".
    static QString AudioName(VideoAudio::Mode i_Mode);
};
