/*
 * Draws test patterns as a cut's outputs: the constructor lays out one drawing per part, and
 * renderRect() paints the rectangle asked for.
 */
#include "engine/pattern/PatternCut.h"

namespace Pattern {

PatternCut::PatternCut(const QVector<Part>& i_Parts)
{
    for (const Part& part : i_Parts) {
        // Both lists grow together, so an output's index also finds its drawing.
        m_Outputs.append(part.output);
        m_Drawings.emplace_back(part.frame);
    }
}

::Cut::Frame PatternCut::prepare(const QImage&, ExportError*) const
{
    return nullptr;
}

QImage PatternCut::renderRect(const Frame&, int i_Output, const QRect& i_Rect) const
{
    return m_Drawings.at(size_t(i_Output)).render(i_Rect);
}

::Cut::Output PatternOutput(const QString& i_FileName, const QSize& i_FrameSize, int i_Rotation)
{
    ::Cut::Output output;
    const QString suffix = QStringLiteral(".png");
    output.fileName = i_FileName;
    // "wall_0_0.png" gives the name "wall_0_0"; without that exact ending the file name is kept
    // whole.
    output.name = i_FileName.endsWith(suffix) ? i_FileName.left(i_FileName.size() - suffix.size()) : i_FileName;
    output.frameSize = i_FrameSize;
    output.rotation = i_Rotation;
    return output;
}

} // namespace Pattern
