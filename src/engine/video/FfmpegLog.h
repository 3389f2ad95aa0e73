#pragma once

// FFmpeg tells every stream it opens on the standard error (codec details,
// warnings about the file). The program reports in its own words, so only
// FFmpeg's errors are let through, from the first video opened on. A
// caller that has set another level keeps it.
void QuietFfmpegLog();
