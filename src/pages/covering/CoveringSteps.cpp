/*
 * Finds the name of an edit step by comparing the covering set-up before and after it. A new
 * picture path settles the name at once; otherwise each group of settings is compared and noted,
 * with its name, in a StepNames::Changes, which gives the final name. The seams of each direction
 * get a closer look, so that the name can tell a single seam from the shared value or the switch
 * between them. Nothing is stored between calls.
 */
#include "pages/covering/CoveringSteps.h"

#include "engine/covering/CoveringGeometry.h"
#include "widgets/StepNames.h"

#include <QCoreApplication>

namespace CoveringSteps {

namespace {

// Looks the text up in the context "CoveringSteps". The literals passed in are marked with
// QT_TRANSLATE_NOOP under that same context, and a different one would leave them untranslated.
QString Text(const char* i_Text)
{
    return QCoreApplication::translate("CoveringSteps", i_Text);
}

// The change of one direction's coverings: a seam's own value, the "All"
// value or the button.
QString SeamsName(const Covering::Seams& i_Before, const Covering::Seams& i_After, const QStringList& i_Names,
                  const char* i_All, const char* i_UseAll, const char* i_UseEach)
{
    // The switch is tested first, so a step that flips it and also changes values is named after
    // the switch.
    if (i_Before.useAll != i_After.useAll)
        return Text(i_After.useAll ? i_UseAll : i_UseEach);
    if (i_Before.all != i_After.all)
        return Text(i_All);
    // The first seam that differs gives the name: if seams 0 and 2 both changed, seam 0 is named.
    // i_Names must hold a name for each seam index.
    for (int seam = 0; seam < Covering::kSeamCount; ++seam) {
        if (i_Before.values[seam] != i_After.values[seam])
            return Text(QT_TRANSLATE_NOOP("CoveringSteps", "Change %1")).arg(i_Names.at(seam).trimmed());
    }
    // Reached for equal seams too, since Name works out this argument even when the condition
    // beside it is false.
    return QString();
}

} // namespace

QString Name(const Covering::Setup& i_Before, const Covering::Setup& i_After)
{
    // Returns before the other comparisons, so settings that changed along with the picture do not
    // affect the name.
    if (i_Before.picturePath != i_After.picturePath)
        return StepNames::LoadPicture();

    StepNames::Changes changes;
    changes.Note(i_Before.columns != i_After.columns || i_Before.rows != i_After.rows, StepNames::ScreenSize());
    changes.Note(i_Before.outputSize != i_After.outputSize,
                 Text(QT_TRANSLATE_NOOP("CoveringSteps", "Change Outputs Size")));
    changes.Note(i_Before.horizontal != i_After.horizontal,
                 SeamsName(i_Before.horizontal, i_After.horizontal, Covering::HorizontalSeamNames(),
                           QT_TRANSLATE_NOOP("CoveringSteps", "Change All Horizontal Coverings"),
                           QT_TRANSLATE_NOOP("CoveringSteps", "Use All for Horizontal Coverings"),
                           QT_TRANSLATE_NOOP("CoveringSteps", "Set Each Horizontal Covering")));
    changes.Note(i_Before.vertical != i_After.vertical,
                 SeamsName(i_Before.vertical, i_After.vertical, Covering::VerticalSeamNames(),
                           QT_TRANSLATE_NOOP("CoveringSteps", "Change All Vertical Coverings"),
                           QT_TRANSLATE_NOOP("CoveringSteps", "Use All for Vertical Coverings"),
                           QT_TRANSLATE_NOOP("CoveringSteps", "Set Each Vertical Covering")));
    changes.Note(i_Before.cropping != i_After.cropping || i_Before.crop != i_After.crop
                     || i_Before.cropLimit != i_After.cropLimit,
                 StepNames::Cropping(i_Before.cropping, i_After.cropping));
    changes.Note(i_Before.sizeMode != i_After.sizeMode || i_Before.customSize != i_After.customSize
                     || i_Before.locked != i_After.locked,
                 StepNames::ImageSize());
    changes.Note(i_Before.positionMode != i_After.positionMode || i_Before.customPosition != i_After.customPosition,
                 StepNames::ImagePosition());
    changes.Note(i_Before.background != i_After.background || i_Before.transparent != i_After.transparent,
                 StepNames::Background());
    changes.Note(i_Before.outputRotation != i_After.outputRotation,
                 Text(QT_TRANSLATE_NOOP("CoveringSteps", "Turn Panels")));
    changes.Note(i_Before.quality != i_After.quality, StepNames::PictureQuality());
    changes.Note(i_Before.prefix != i_After.prefix, StepNames::Prefix());
    changes.Note(i_Before.blend != i_After.blend, Text(QT_TRANSLATE_NOOP("CoveringSteps", "Change Edge Blending")));
    return changes.Name();
}

} // namespace CoveringSteps
