/*
 * Words failures for the user, with fromFfmpeg closing its sentence with ffmpegReason's text in
 * brackets.
 */
#include "engine/video/VideoError.h"

extern "C" {
#include <libavutil/error.h>
}

QString VideoError::message() const
{
    return file.isEmpty() ? reason : file + QStringLiteral(": ") + reason;
}

QString VideoError::ffmpegReason(int i_Code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // A negative return means FFmpeg has no description for the code, so the number is given.
    if (av_strerror(i_Code, text, sizeof(text)) < 0)
        return QStringLiteral("error %1").arg(i_Code);
    return QString::fromUtf8(text);
}

VideoError VideoError::fromFfmpeg(const QString& i_File, const QString& i_What, int i_Code)
{
    return {i_File, QStringLiteral("%1 (%2).").arg(i_What, ffmpegReason(i_Code))};
}
