/*
 * Builds the test patterns for the outputs of a set-up and the request that exports them without a
 * picture. PatternExportRequest makes one plan, stops there if the plan is refused, and otherwise
 * pairs a pattern output with its PatternFrame for every planned output. The seam lines of a frame
 * come from the same SeamCoverings tables that place the outputs, so text and geometry agree.
 * ReadPatternConfiguration supplies the set-up from a configuration and drops the picture used to
 * read it.
 */
#include "engine/covering/CoveringPatterns.h"

#include "engine/pattern/PatternCut.h"
#include "engine/pattern/PatternExport.h"

#include <memory>

namespace Covering {

namespace {

QString SeamText(const QString& i_Side, int i_Covering)
{
    // A covering is signed: 20 reads as an overlap of 20 px and -20 as a gap of 20 px, the sign
    // being dropped in the text.
    if (i_Covering > 0)
        return QStringLiteral("%1: overlap %2 px").arg(i_Side).arg(i_Covering);
    if (i_Covering < 0)
        return QStringLiteral("%1: gap %2 px").arg(i_Side).arg(-i_Covering);
    return QStringLiteral("%1: edge to edge").arg(i_Side);
}

// The seams on both sides of output i_Index of i_Count along one direction.
QString SeamsText(const SeamTable& i_Coverings, int i_Index, int i_Count, const QString& i_Before,
                  const QString& i_After)
{
    QStringList parts;
    // Seam n lies between outputs n and n + 1, so output 1 of 3 has seam 0 before it and seam 1
    // after it. The outer edges have no seam, and a single output gives an empty text.
    if (i_Index > 0)
        parts.append(SeamText(i_Before, i_Coverings.at(size_t(i_Index - 1))));
    if (i_Index + 1 < i_Count)
        parts.append(SeamText(i_After, i_Coverings.at(size_t(i_Index))));
    return parts.join(QStringLiteral("    "));
}

} // namespace

Pattern::Frame PatternFrame(const Setup& i_Setup, const Plan& i_Plan, int i_Index)
{
    Pattern::Frame frame;
    const PlannedOutput& output = i_Plan.outputs.at(i_Index);
    frame.screenRect = output.screenRect;
    frame.screenSize = i_Plan.coveredSize;
    for (int other = 0; other < i_Plan.outputs.size(); ++other) {
        if (other != i_Index)
            frame.others.append(i_Plan.outputs.at(other).screenRect);
    }
    frame.name = QStringLiteral("%1, %2").arg(output.column).arg(output.row);
    const QRect& rect = output.screenRect;
    frame.lines.append(QStringLiteral("%1 x %2 pixels").arg(rect.width()).arg(rect.height()));
    frame.lines.append(QStringLiteral("at %1, %2 on a screen of %3 x %4")
                           .arg(rect.x())
                           .arg(rect.y())
                           .arg(i_Plan.coveredSize.width())
                           .arg(i_Plan.coveredSize.height()));
    for (const QString& seams :
         {SeamsText(SeamCoverings(i_Setup.horizontal, i_Setup.columns), output.column, i_Setup.columns,
                    QStringLiteral("left"), QStringLiteral("right")),
          SeamsText(SeamCoverings(i_Setup.vertical, i_Setup.rows), output.row, i_Setup.rows, QStringLiteral("top"),
                    QStringLiteral("bottom"))}) {
        if (!seams.isEmpty())
            frame.lines.append(seams);
    }
    frame.lines.append(output.fileName);
    return frame;
}

ParallelExport::Request PatternExportRequest(const Setup& i_Setup, const QString& i_Folder)
{
    ParallelExport::Request request;
    request.folder = i_Folder;
    // The invalid size means no picture. MakePlan records it as 0 x 0, and the output rectangles
    // do not depend on it.
    const auto plan = std::make_shared<const Plan>(MakePlan(i_Setup, QSize()));
    if (!plan->refusals.isEmpty()) {
        request.refusals = plan->refusals;
        return request;
    }
    QVector<Pattern::PatternCut::Part> parts;
    for (int index = 0; index < plan->outputs.size(); ++index) {
        const PlannedOutput& planned = plan->outputs.at(index);
        Pattern::PatternCut::Part part;
        part.output = Pattern::PatternOutput(planned.fileName, planned.screenRect.size(), i_Setup.outputRotation);
        part.output.planIndex = index;
        part.frame = PatternFrame(i_Setup, *plan, index);
        parts.append(part);
    }
    if (!parts.isEmpty())
        request.cut = std::make_shared<const Pattern::PatternCut>(parts);
    request.quality = i_Setup.quality;
    request.picturePath = i_Setup.picturePath;
    request.manifest = Pattern::PatternManifest(plan->manifest);
    return request;
}

ReadOutcome ReadPatternConfiguration(const QJsonObject& i_Root)
{
    const QString path = i_Root.value(QStringLiteral("PicturePath")).toString();
    QJsonObject root = i_Root;
    // The filler path goes into a copy, and just where the file names none. The path read above,
    // empty or not, is put back below, so the filler does not reach FilePrefix.
    if (path.isEmpty())
        root.insert(QStringLiteral("PicturePath"), QStringLiteral("pattern"));
    ReadOutcome outcome = ReadConfiguration(root, Setup(), Pattern::StandInPicture);
    outcome.setup.picturePath = path;
    outcome.picture = QImage();
    return outcome;
}

} // namespace Covering
