#pragma once

#include <QString>

#include <cstdint>

class QIODevice;

// What the video classes share of FFmpeg's side.

// The release of the FFmpeg libraries the program runs with ("5.1.6-0+deb12u1"),
// which may be later than the one it was built with.
QString FfmpegVersionText();

// FFmpeg tells every stream it opens on the standard error (codec details,
// warnings and errors about the file). The program reports in its own words,
// with FFmpeg's reason for each failure in them, so from the first video
// opened on FFmpeg says nothing itself. A caller that has set another level
// keeps it.
void QuietFfmpegLog();

// AVIOContext callbacks over a QIODevice, passed as their opaque pointer:
// FFmpeg reads and writes files only through devices the program opened.
int ReadDevice(void* io_Device, uint8_t* o_Data, int i_Size);
int64_t SeekDevice(void* io_Device, int64_t i_Offset, int i_Whence);

// About an AVPixelFormat.
bool PixelFormatHasAlpha(int i_Format);
bool PixelFormatIsRgb(int i_Format);
int PixelFormatDepth(int i_Format); // bits of the first component
