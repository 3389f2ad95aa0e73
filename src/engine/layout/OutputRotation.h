#pragma once

#include "engine/export/ParallelExport.h"

#include <QImage>
#include <QSize>

#include <functional>

// Outputs whose panels are mounted turned. An output's rotation is the
// panel's turn, clockwise, in degrees: 0, 90, 180 or 270. Its frame is
// rendered as the audience sees it on the screen and then turned the other
// way, so that the turned panel shows it upright: a 90-degree output of a
// 1080 x 1920 cell is a 1920 x 1080 file.
namespace OutputRotation {

// Whether i_Degrees is one of the four rotations.
bool IsValid(int i_Degrees);
// A stored rotation as the program takes it: anything but the four reads as 0.
int FromStored(int i_Degrees);

// i_Frame turned for a panel turned by i_Degrees, pixel for pixel. A null
// frame stays null, as does the result when memory runs out (the turn's
// image is allocated and checked here; Qt's own turn writes through a
// failed allocation). Frames of 8 and 32 bits per pixel are turned.
QImage Turned(const QImage& i_Frame, int i_Degrees);

// i_Slice (of 8 or 32 bits per pixel, those of io_Band) turned back by
// i_Degrees into io_Band, its rows from i_First on: rows i_First to
// i_First + i_Slice's height (180) or width (90, 270) - 1. io_Band is as
// wide as the turned slice. False where the formats do not fit.
bool TurnInto(const QImage& i_Slice, int i_Degrees, QImage& io_Band, int i_First);

// The last step of every output's job: i_Job with its frame turned. A job of
// 0 degrees is returned as it is.
ParallelExport::Job TurnedJob(ParallelExport::Job i_Job, int i_Degrees);

// Every output file's job, whatever it shows (the picture, a test pattern, a
// blend mask): i_Frame renders the unturned frame of i_FrameSize; the job
// turns it last and counts for the export's memory budget what it holds,
// the turned copy included. Where i_Strips is given and the output is not
// turned, the job makes it a strip at a time instead (Job::strips).
ParallelExport::Job OutputJob(const QString& i_FileName, std::function<QImage()> i_Frame, const QSize& i_FrameSize,
                              int i_Quality, int i_Degrees, std::function<PngEncoder::Strips()> i_Strips = nullptr);

} // namespace OutputRotation
