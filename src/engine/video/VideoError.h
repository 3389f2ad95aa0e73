#pragma once

#include <QString>

// Why reading or writing a video failed: the file concerned and a sentence
// for the user, which carries FFmpeg's own words where FFmpeg refused.
struct VideoError
{
    QString file;   // the file as the caller named it
    QString reason; // a whole sentence

    bool isSet() const { return !reason.isEmpty(); }
    // "<file>: <reason>", or the reason alone where no file is concerned.
    QString message() const;

    // FFmpeg's words for one of its error codes (av_strerror).
    static QString ffmpegReason(int i_Code);
    // A sentence of i_What followed by FFmpeg's reason for i_Code.
    static VideoError fromFfmpeg(const QString& i_File, const QString& i_What, int i_Code);
};
