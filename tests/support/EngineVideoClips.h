#pragma once

#include "engine/video/VideoRange.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// Small clips made with libavcodec for the video tests, and a reader of the
// files the encoder writes.
namespace VideoClips {

struct Clip
{
    QString codec = QStringLiteral("ffv1"); // "ffv1", "mjpeg", "libx264"; empty: sound only
    QString container = QStringLiteral("matroska");
    // The frames' format: "bgr0" (FFV1 of the RGB frames, exact), "yuv420p",
    // "yuv420p10le", "yuvj420p" (MJPEG), ...
    QString pixelFormat = QStringLiteral("bgr0");
    QSize size = QSize(64, 48);
    int frames = 24;
    VideoRate rate = {25, 1};
    // Variable rate: each frame's time in milliseconds (frames is their count).
    QVector<qint64> milliseconds;
    QString audioCodec; // "pcm_s16le", "aac", ...; empty: none
    int audioStreams = 1;
    QString timecode;
    // Frames from this one on are of changedSize (MJPEG only).
    int changeSizeAt = -1;
    QSize changedSize;
    int matrix = 2; // AVColorSpace tagged; 2: untagged
    int range = 0;  // AVColorRange tagged; 0: untagged
    // Scene cuts: from each of these frames on the picture is turned to
    // its negative and back, a change an encoder would take for a new scene.
    QVector<int> sceneCuts;
    bool smooth = false; // SmoothFrame's pictures instead of Frame's
};

// The RGB picture of frame i_Index: distinct in every frame and pixel,
// smooth enough to compress like a picture.
QImage Frame(int i_Index, const QSize& i_Size);
// Smooth colours moving across the frame, as a camera's pictures are.
QImage SmoothFrame(int i_Index, const QSize& i_Size);
// The picture frame i_Index of i_Clip shows, its scene cuts counted.
QImage ClipFrame(const Clip& i_Clip, int i_Index);

// i_First, i_First + i_Step, ... up to i_Last: frame numbers to compare.
QVector<qint64> Numbers(qint64 i_First, qint64 i_Last, qint64 i_Step = 1);

// The pictures a video decodes to, as the export reads its frames: RGB32,
// or ARGB32 where the frames have alpha; none, with a warning, where it
// cannot be read.
QVector<QImage> DecodedPictures(const QString& i_Path);

// Writes i_Clip to i_Path; an empty string, or why it failed.
QString Make(const QString& i_Path, const Clip& i_Clip);

// What a written file holds, read back with libavformat (packets only).
struct ReadBack
{
    QString problem; // empty when it could be read
    QString format;
    QString codec;
    QString pixelFormat;
    QString profile;
    QSize size;
    VideoRate rate;
    QVector<qint64> frameTimes; // the video's presentation times in frames, sorted
    QVector<qint64> keyframes;  // numbers of the frames coded as keyframes
    qint64 videoBytes = 0;
    QVector<qint64> packetBytes; // of the video's packets, in file order
    double seconds = 0.0; // frames / rate
    QString timecode;
    QStringList audioCodecs;
    QVector<qint64> audioSamples; // per audio stream, the samples of its packets' durations
    QVector<QVector<qint64>> audioTimes; // per audio stream, each packet's time in samples, in file order
    QString matrix;
    QString colourRange;
};
ReadBack Read(const QString& i_Path);

} // namespace VideoClips
