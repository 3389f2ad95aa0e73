#pragma once

#include "engine/export/Cut.h"
#include "engine/pattern/PatternFrame.h"

#include <QVector>

#include <vector>

namespace Pattern {

// The cut of a set-up's test patterns: every output's pattern drawn from its
// place on the screen, a band at a time and turned as its panel is, like the
// picture's outputs; no picture is read (an export of it has no frames).
class PatternCut : public ::Cut
{
public:
    // One output's file, as the picture's would be named and turned, and
    // the pattern it shows.
    struct Part
    {
        Output output;
        Pattern::Frame frame;
    };
    // Made in the thread of a GUI application, whose font engine gives the
    // patterns' glyphs (as Render() needs it).
    explicit PatternCut(const QVector<Part>& i_Parts);

    Frame prepare(const QImage& i_Source, ExportError* o_Error) const override;

protected:
    QImage renderRect(const Frame& i_Frame, int i_Output, const QRect& i_Rect) const override;

private:
    std::vector<Drawing> m_Drawings;
};

// The output of a pattern's file i_FileName ("wall_0_0.png") of an output of
// i_FrameSize on the screen, its panel turned by i_Rotation.
::Cut::Output PatternOutput(const QString& i_FileName, const QSize& i_FrameSize, int i_Rotation);

} // namespace Pattern
