/*
 * Describes each output of a canvas set-up as a test pattern and builds the request that exports
 * one pattern per planned file. Small helpers measure how another rectangle stands to one side of
 * an output, by gap or by overlap, and PatternFrame uses them to name at most one neighbour per
 * side. The export takes its file names from PlanFiles and puts each name into its frame as well.
 * A configuration can also be read for this purpose without its picture being loaded.
 */
#include "engine/canvas/CanvasPatterns.h"

#include "engine/canvas/CanvasExport.h"
#include "engine/canvas/CanvasPlan.h"
#include "engine/pattern/PatternCut.h"
#include "engine/pattern/PatternExport.h"

#include <memory>
#include <optional>

namespace Canvas {

namespace {

enum class Side { Left, Right, Top, Bottom };

// The distance from i_Rect's side i_Side to i_Other when i_Other lies wholly
// beyond that side and faces it; none otherwise.
std::optional<int> GapTo(const QRect& i_Rect, const QRect& i_Other, Side i_Side)
{
    // QRect's right() and bottom() are the last pixels inside, so sharing a single row or column
    // is enough to face.
    const bool facingAcross = i_Other.top() <= i_Rect.bottom() && i_Other.bottom() >= i_Rect.top();
    const bool facingAlong = i_Other.left() <= i_Rect.right() && i_Other.right() >= i_Rect.left();
    switch (i_Side) {
    case Side::Left:
        // The - 1 makes touching rectangles 0 apart: with i_Other ending at column 99 and i_Rect
        // starting at 100, the gap is 100 - 99 - 1 = 0.
        if (facingAcross && i_Other.right() < i_Rect.left())
            return i_Rect.left() - i_Other.right() - 1;
        break;
    case Side::Right:
        if (facingAcross && i_Other.left() > i_Rect.right())
            return i_Other.left() - i_Rect.right() - 1;
        break;
    case Side::Top:
        if (facingAlong && i_Other.bottom() < i_Rect.top())
            return i_Rect.top() - i_Other.bottom() - 1;
        break;
    case Side::Bottom:
        if (facingAlong && i_Other.top() > i_Rect.bottom())
            return i_Other.top() - i_Rect.bottom() - 1;
        break;
    }
    return std::nullopt;
}

// How far i_Other reaches into i_Rect across its side i_Side: when the two
// overlap and i_Other lies beyond that side but not beyond the opposite one;
// none otherwise.
std::optional<int> OverlapAcross(const QRect& i_Rect, const QRect& i_Other, Side i_Side)
{
    const QRect shared = i_Rect.intersected(i_Other);
    if (shared.isEmpty())
        return std::nullopt;
    // i_Other must stick out on this side alone. With i_Rect at columns 0 to 99 and i_Other at 90
    // to 189, the right side is overlapped by 10 and the left by none; an i_Other spanning all of
    // i_Rect's columns, or lying within them, counts for neither. A shared corner can count for
    // two sides, by its width for one and its height for the other.
    switch (i_Side) {
    case Side::Left:
        return i_Other.left() < i_Rect.left() && i_Other.right() < i_Rect.right() ? std::optional<int>(shared.width())
                                                                                  : std::nullopt;
    case Side::Right:
        return i_Other.right() > i_Rect.right() && i_Other.left() > i_Rect.left() ? std::optional<int>(shared.width())
                                                                                  : std::nullopt;
    case Side::Top:
        return i_Other.top() < i_Rect.top() && i_Other.bottom() < i_Rect.bottom() ? std::optional<int>(shared.height())
                                                                                  : std::nullopt;
    case Side::Bottom:
        return i_Other.bottom() > i_Rect.bottom() && i_Other.top() > i_Rect.top()
            ? std::optional<int>(shared.height())
            : std::nullopt;
    }
    return std::nullopt;
}

// How i_Other meets i_Rect's side i_Side, when it overlaps that side or
// touches it: the stretch of the side the two share, and how far i_Other
// reaches across it (0 edge to edge).
struct Meeting
{
    int stretch = 0;
    int overlap = 0;
};

std::optional<Meeting> MeetingAt(const QRect& i_Rect, const QRect& i_Other, Side i_Side)
{
    const bool across = i_Side == Side::Top || i_Side == Side::Bottom;
    // The + 1 turns inclusive ends into a count: rows 0 to 99 against 50 to 149 share 99 - 50 + 1
    // = 50. Where the two do not face each other the result is not positive, but then neither test
    // below passes and it is dropped.
    const int stretch = across ? qMin(i_Rect.right(), i_Other.right()) - qMax(i_Rect.left(), i_Other.left()) + 1
                               : qMin(i_Rect.bottom(), i_Other.bottom()) - qMax(i_Rect.top(), i_Other.top()) + 1;
    if (const std::optional<int> overlap = OverlapAcross(i_Rect, i_Other, i_Side))
        return Meeting{stretch, *overlap};
    // An empty optional never equals 0, so this holds only for rectangles that touch; wider gaps
    // are left to PatternFrame.
    if (GapTo(i_Rect, i_Other, i_Side) == 0)
        return Meeting{stretch, 0};
    return std::nullopt;
}

} // namespace

// i_Output must be a valid index into the outputs; it is not checked here.
Pattern::Frame PatternFrame(const Setup& i_Setup, int i_Output, const QString& i_FileName)
{
    Pattern::Frame frame;
    const Output& output = i_Setup.outputs.at(i_Output);
    const QRect& rect = output.rect;
    frame.screenRect = rect;
    frame.screenSize = i_Setup.screen;
    for (int other = 0; other < i_Setup.outputs.size(); ++other) {
        if (other != i_Output)
            frame.others.append(i_Setup.outputs.at(other).rect);
    }
    frame.name = output.label;
    frame.lines.append(QStringLiteral("%1 x %2 pixels").arg(rect.width()).arg(rect.height()));
    frame.lines.append(QStringLiteral("at %1, %2 on a screen of %3 x %4")
                           .arg(rect.x())
                           .arg(rect.y())
                           .arg(i_Setup.screen.width())
                           .arg(i_Setup.screen.height()));
    // The order here is the order of the neighbour lines in the frame.
    const std::pair<Side, const char*> sides[] = {
        {Side::Left, "left"}, {Side::Right, "right"}, {Side::Top, "top"}, {Side::Bottom, "bottom"}};
    for (const auto& side : sides) {
        // The neighbour on this side is the output sharing the longest
        // stretch of it, the first listed of equals: a corner's overlap
        // does not outweigh the output beside it.
        std::optional<Meeting> longest;
        int longestOutput = -1;
        for (int other = 0; other < i_Setup.outputs.size(); ++other) {
            if (other == i_Output)
                continue;
            const std::optional<Meeting> meeting = MeetingAt(rect, i_Setup.outputs.at(other).rect, side.first);
            // The strict comparison keeps the earlier output on a tie, while one sharing 1080 rows
            // replaces one sharing 20.
            if (meeting && (!longest || meeting->stretch > longest->stretch)) {
                longest = meeting;
                longestOutput = other;
            }
        }
        if (longest) {
            const QString label = i_Setup.outputs.at(longestOutput).label;
            // A real overlap is at least one pixel, so 0 can only come from touching edges.
            frame.lines.append(longest->overlap == 0
                                   ? QStringLiteral("%1: edge to edge with %2").arg(QLatin1String(side.second), label)
                                   : QStringLiteral("%1: overlap %2 px with %3")
                                         .arg(QLatin1String(side.second))
                                         .arg(longest->overlap)
                                         .arg(label));
            // A side that is met gets no gap line, even if another output faces it farther off.
            continue;
        }
        // Here distance alone decides: an output 10 px away sharing one row wins over one 20 px
        // away along the whole side. With no output facing, the side gets no line.
        std::optional<int> nearest;
        int nearestOutput = -1;
        for (int other = 0; other < i_Setup.outputs.size(); ++other) {
            if (other == i_Output)
                continue;
            const std::optional<int> gap = GapTo(rect, i_Setup.outputs.at(other).rect, side.first);
            if (gap && (!nearest || *gap < *nearest)) {
                nearest = gap;
                nearestOutput = other;
            }
        }
        // An output edge to edge is met above, so every gap here is wider.
        if (nearest) {
            frame.lines.append(QStringLiteral("%1: gap %2 px to %3")
                                   .arg(QLatin1String(side.second))
                                   .arg(*nearest)
                                   .arg(i_Setup.outputs.at(nearestOutput).label));
        }
    }
    frame.lines.append(i_FileName);
    return frame;
}

ParallelExport::Request PatternExportRequest(const Setup& i_Setup, const QString& i_Folder)
{
    ParallelExport::Request request;
    request.folder = i_Folder;
    const CanvasExport::OutputFilePlan files = PlanFiles(i_Setup);
    // Passed on even when no file is left to write, so the reasons still reach the caller.
    request.refusals = files.problems;
    QVector<Pattern::PatternCut::Part> parts;
    for (const CanvasExport::OutputFile& file : files.files) {
        const Output& output = i_Setup.outputs.at(file.output);
        Pattern::PatternCut::Part part;
        part.output = Pattern::PatternOutput(file.fileName, output.rect.size(), output.rotation);
        // The part's position in the list can differ from the output's index when an output gets
        // no file, so the index is carried along.
        part.output.planIndex = file.output;
        part.frame = PatternFrame(i_Setup, file.output, file.fileName);
        parts.append(part);
    }
    // With no files the cut stays null, as it does in ExportRequest when there is no picture.
    if (!parts.isEmpty())
        request.cut = std::make_shared<const Pattern::PatternCut>(parts);
    request.quality = i_Setup.quality;
    request.picturePath = i_Setup.picturePath;
    // No picture takes part, so the manifest is made for a size of 0 x 0.
    request.manifest = Pattern::PatternManifest(ExportManifest(i_Setup, QSize(0, 0), files));
    return request;
}

ReadOutcome ReadPatternConfiguration(const QJsonObject& i_Root)
{
    // A missing page, or one that is not an object, becomes an empty object here, and reading goes
    // on with that.
    QJsonObject page = i_Root.value(QStringLiteral("CanvasPage")).toObject();
    const QString path = page.value(QStringLiteral("PicturePath")).toString();
    // ReadConfiguration is given a non-empty path in every case; the name goes into a copy, so
    // i_Root stays unchanged.
    if (path.isEmpty())
        page.insert(QStringLiteral("PicturePath"), QStringLiteral("pattern"));
    QJsonObject root = i_Root;
    root.insert(QStringLiteral("CanvasPage"), page);
    ReadOutcome outcome = ReadConfiguration(root, Setup(), Pattern::StandInPicture);
    // Puts back the path as the configuration had it, even if empty, so the inserted name does not
    // reach the set-up.
    outcome.setup.picturePath = path;
    // The image used for reading is dropped, so the caller cannot take it for the loaded picture.
    outcome.image = QImage();
    return outcome;
}

} // namespace Canvas
