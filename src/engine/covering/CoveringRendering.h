#pragma once

#include "engine/covering/CoveringCut.h"
#include "engine/covering/CoveringPlan.h"
#include "engine/covering/CoveringSetup.h"

#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QVector>

struct ProgressToken;

namespace Covering {

// What the outputs of one set-up are rendered from, for the page's preview
// and images: its cut and one picture cut by it, made once and then only
// read, so any number of threads may render outputs at once. Each output is
// rendered from the working picture for its own rectangle: only the
// output's pixels are held, never the placed picture over the whole screen.
class Rendering
{
public:
    // i_Loaded: the picture as loaded, before the crop.
    Rendering(const Setup& i_Setup, const QImage& i_Loaded);

    const Setup& setup() const { return m_Cut.setup(); }
    const Plan& plan() const { return m_Cut.plan(); }
    int count() const { return plan().outputs.size(); }
    // Whether the crop keeps any of the picture; without it no output is made.
    bool hasPicture() const { return m_Cut.hasPicture(); }
    // Whether the placed picture could not be prepared for want of memory.
    bool outOfMemory() const { return m_Prepared.failed(); }

    // The image of output i_Index (in the plan's order): the background with
    // the part of the placed picture the output shows drawn over it, then
    // blended as the set-up asks (its ramps left to the mask when masks are
    // written). It depends on no other output. Null when it cannot be
    // allocated.
    QImage render(int i_Index) const;
    // Rows i_Rows of that image, in that order, as the wall shows them: the
    // same pixels as those rows of render(i_Index), with the mask applied
    // when masks are written. A row of -1 stays transparent. Null when it
    // cannot be allocated.
    QImage renderRows(int i_Index, const QVector<int>& i_Rows) const;
    // Rows i_First to i_First + i_Count - 1 of render(i_Index), made alone,
    // for writing an output a strip at a time. Null when they cannot be
    // allocated or lie outside the output.
    QImage renderBand(int i_Index, int i_First, int i_Count) const;
    // Whether renderBand() makes only the band's pixels: otherwise it renders
    // the whole output each time (parts not the size they cover, which the
    // page never plans).
    bool rendersBands(int i_Index) const;

private:
    PictureCut m_Cut;
    ::Cut::Frame m_Frame;
    ExportError m_Prepared;
};

// What the window says when the output images do not fit in memory.
QString OutOfMemoryText();

// Each output of i_Rendering as its image fitted to i_Cell with fast
// filtering shows it, on the global thread pool. Only the rows the cell
// shows are rendered, so a preview costs a fraction of the images.
// io_Progress, when given, counts the finished outputs and can cancel the
// rest. Blocks the calling thread, which must not be a pool thread.
struct Previews
{
    QVector<QImage> cells; // null for an empty cell or a cell not made
    bool complete = false; // every cell could be made
    bool cancelled = false;
};
Previews RenderPreviews(const Rendering& i_Rendering, const QSize& i_Cell, ProgressToken* io_Progress);

} // namespace Covering
