#pragma once

#include "engine/canvas/CanvasExport.h"
#include "engine/canvas/CanvasRendering.h"
#include "engine/canvas/CanvasSetup.h"
#include "engine/export/Manifest.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// What an export of a canvas set-up writes, decided before anything is
// rendered: from the set-up and the size of the loaded picture alone.
namespace Canvas {

// The part of a loaded picture of i_Picture that the screen shows: the crop
// counts only while cropping is on; empty when it leaves nothing.
QRect CroppedRect(const Setup& i_Setup, const QSize& i_Picture);
// Its size; 0 x 0 when it is empty.
QSize CroppedSize(const Setup& i_Setup, const QSize& i_Picture);

// The screen for a cropped picture of i_Cropped: its size on the screen by
// the size mode (the screen's, its own, or the custom size), its place by the
// position mode, and the background.
CanvasRendering::ScreenLayout ScreenLayout(const Setup& i_Setup, const QSize& i_Cropped);

struct PlannedFile
{
    int output = 0;   // index into Setup::outputs
    QString fileName; // in the export's folder
    QRect screenRect; // the screen pixels it shows
};

struct Plan
{
    CanvasRendering::ScreenLayout layout;
    QVector<PlannedFile> files; // in writing order
    QStringList refusals;       // what will not be written, and why
    Manifest::Document manifest;
};

// The plan for a picture of i_Picture; without a picture nothing is written.
Plan MakePlan(const Setup& i_Setup, const QSize& i_Picture);

// The files of the set-up's outputs, named and checked as every export of
// the page names them, whatever they show.
CanvasExport::OutputFilePlan PlanFiles(const Setup& i_Setup);

// The manifest of the files of i_Files.
Manifest::Document ExportManifest(const Setup& i_Setup, const QSize& i_Picture,
                                  const CanvasExport::OutputFilePlan& i_Files);

} // namespace Canvas
