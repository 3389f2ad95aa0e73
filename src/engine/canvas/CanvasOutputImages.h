#pragma once

#include "engine/canvas/CanvasSetup.h"
#include "engine/export/ParallelExport.h"

#include <QImage>
#include <QString>

#include <memory>

// The canvas outputs' images and the export that writes them, for the
// window and slicora-export alike.
namespace Canvas {

// The picture as the screen is composed from it: the cropped part of the
// loaded picture i_Picture, in 32-bit ARGB or RGB, sharing its pixels.
QImage ScreenPicture(const Setup& i_Setup, const QImage& i_Picture);

// Output i_Output's image, from the set-up and the screen picture alone; a
// null image when memory runs out.
QImage RenderOutputImage(const Setup& i_Setup, const QImage& i_ScreenPicture, int i_Output);

// The export of every planned file of the set-up into i_Folder, each
// output's image made by RenderOutputImage when the writer takes its file.
// i_Picture is the loaded picture; without one nothing is written.
ParallelExport::Request ExportRequest(const Setup& i_Setup, const QImage& i_Picture, const QString& i_Folder);
// The same for every frame of i_Frames, all of one size; a sequence's
// outputs get a folder each, holding a file per frame.
ParallelExport::Request ExportRequest(const Setup& i_Setup, const std::shared_ptr<const FrameSource>& i_Frames,
                                      const QString& i_Folder);

} // namespace Canvas
