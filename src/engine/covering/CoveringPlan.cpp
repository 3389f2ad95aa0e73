/*
 * Works out what each output file of a set-up is called, where it lies on the screen and what it
 * shows of the picture, before any pixel is made. MakePlan walks the grid once and fills the
 * output list, the placement table and the manifest from the same values, so the three describe
 * the same files. The geometry comes from the set-up functions, and OutputPlacement turns it into
 * the record of one output.
 */
#include "engine/covering/CoveringPlan.h"

#include "engine/covering/CoveringExport.h"
#include "engine/covering/CoveringManifest.h"
#include "engine/export/FileNames.h"

namespace Covering {

s_imgSizePosOnScreen OutputPlacement(const Setup& i_Setup, const QSize& i_Picture, int i_Column, int i_Row)
{
    const QPoint origin = OutputOrigin(i_Setup, i_Column, i_Row);
    const QSize output = i_Setup.outputSize;
    // Fullscreen needs neither the picture's size nor a position, so the record is made from the
    // output's rectangle alone.
    if (i_Setup.sizeMode == SizeMode::Fullscreen)
        return FullscreenRecord(origin.x(), origin.y(), output.width(), output.height());
    const QSize placed = PlacedSize(i_Setup, i_Picture);
    QPoint at = i_Setup.customPosition;
    if (i_Setup.positionMode == PositionMode::Centered) {
        const QSize covered = CoveredSize(i_Setup);
        at = QPoint(CenteredPosition(covered.width(), placed.width()),
                    CenteredPosition(covered.height(), placed.height()));
    }
    return PlacementRecord(origin.x(), origin.y(), output.width(), output.height(), at.x(), at.y(), placed.width(),
                           placed.height());
}

namespace {

Manifest::Blend ManifestBlend(const Setup& i_Setup, int i_Column, int i_Row, const QString& i_FileName)
{
    const Blend& blend = i_Setup.blend;
    Manifest::Blend described;
    described.zones = BlendZones(i_Setup, i_Column, i_Row);
    described.curve = BlendCurveName(blend.curve);
    // The exponent is set for the power curve alone; for other curves it is left as
    // Manifest::Blend starts it.
    if (blend.curve == BlendCurve::Power)
        described.exponent = blend.exponent;
    described.gamma = blend.gamma;
    described.blackLevel = blend.blackLevel;
    // A set mask name is what makes MakePlan list the mask as a file of its own.
    if (blend.masks)
        described.mask = BlendMaskFileName(i_FileName);
    return described;
}

// Needs an entry whose blend and mask are both set, since it dereferences both unchecked; MakePlan
// tests the mask first.
Manifest::Entry MaskEntry(const Manifest::Entry& i_Output)
{
    Manifest::Entry mask;
    mask.fileName = *i_Output.blend->mask;
    mask.column = i_Output.column;
    mask.row = i_Output.row;
    mask.screenRect = i_Output.screenRect;
    mask.maskOf = i_Output.fileName;
    mask.rotation = i_Output.rotation; // a mask is turned with its file
    return mask;
}

} // namespace

Plan MakePlan(const Setup& i_Setup, const QSize& i_Picture)
{
    Plan plan;
    plan.coveredSize = CoveredSize(i_Setup);
    plan.placedSize = PlacedSize(i_Setup, i_Picture);
    plan.placements = ZeroRecordTable();
    const QString problem = PrefixProblem(i_Setup.prefix);
    // A refused prefix does not end the planning: outputs and manifest are still filled, so a
    // caller must look at refusals before writing anything.
    if (!problem.isEmpty())
        plan.refusals.append(problem);

    Manifest::Document& manifest = plan.manifest;
    manifest.mode = Manifest::Document::Mode::Covering;
    manifest.screenSize = plan.coveredSize;
    manifest.picturePath = i_Setup.picturePath;
    manifest.pictureSize = i_Picture.isValid() ? i_Picture : QSize(0, 0);
    manifest.crop = AppliedCrop(i_Setup);
    const QSize working = WorkingSize(i_Setup, i_Picture);
    const QString prefix = FilePrefix(i_Setup);

    plan.outputs.reserve(i_Setup.columns * i_Setup.rows);
    for (int column = 0; column < i_Setup.columns; ++column) {
        // Rows run inside columns, so output (column, row) has index column * rows + row: with 3
        // rows, output (1, 2) is number 5.
        for (int row = 0; row < i_Setup.rows; ++row) {
            PlannedOutput output;
            output.column = column;
            output.row = row;
            output.fileName = OutputFileName(prefix, column, row);
            output.screenRect = QRect(OutputOrigin(i_Setup, column, row), i_Setup.outputSize);
            output.placement = OutputPlacement(i_Setup, i_Picture, column, row);
            if (i_Setup.blend.enabled)
                output.blend = MakeOutputBlend(i_Setup, column, row);
            plan.placements[column][row] = output.placement;
            plan.outputs.append(output);

            Manifest::Entry entry;
            entry.fileName = output.fileName;
            entry.column = column;
            entry.row = row;
            entry.screenRect = output.screenRect;
            // The shown part is in pixels of the placed picture; the placed size, working size and
            // crop go along to relate it to the picture as loaded.
            entry.pictureRect = Manifest::LoadedPictureRect(ShownPicturePart(output.placement, plan.placedSize),
                                                            plan.placedSize, working, manifest.crop);
            // Set-ups that turn nothing keep the manifest they always had.
            if (i_Setup.outputRotation != 0)
                entry.rotation = i_Setup.outputRotation;
            if (i_Setup.blend.enabled) {
                entry.blend = ManifestBlend(i_Setup, column, row, output.fileName);
                manifest.files.append(entry);
                // A mask directly follows its output, so with masks an index into manifest.files
                // is not an index into plan.outputs.
                if (entry.blend->mask)
                    manifest.files.append(MaskEntry(entry));
                continue;
            }
            manifest.files.append(entry);
        }
    }
    return plan;
}

} // namespace Covering
