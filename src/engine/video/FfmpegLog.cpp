/*
 * Quiets FFmpeg to errors once per process, keeping any level other than the default.
 */
#include "engine/video/FfmpegLog.h"

#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

void QuietFfmpegLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (av_log_get_level() == AV_LOG_INFO)
            av_log_set_level(AV_LOG_ERROR);
    });
}
