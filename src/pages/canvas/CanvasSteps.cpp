/*
 * Names an undo step by comparing the set-up before it with the one after it. A new picture
 * settles the name at once; otherwise Name compares the fields in groups and notes each changed
 * group in a StepNames::Changes, which gives the final name. OutputsName does the finer work for
 * the outputs, telling from the two lists which one was added, deleted or changed.
 */
#include "pages/canvas/CanvasSteps.h"

#include "widgets/StepNames.h"

#include <QCoreApplication>

namespace CanvasSteps {

namespace {

QString Text(const char* i_Text)
{
    // The context must be the one given to QT_TRANSLATE_NOOP at the callers, or the translation is
    // not found.
    return QCoreApplication::translate("CanvasSteps", i_Text);
}

// The outputs added, removed or changed; empty when they are the same.
QString OutputsName(const QVector<Canvas::Output>& i_Before, const QVector<Canvas::Output>& i_After)
{
    // Deleting a sole output is left to the rule for one output fewer, which names it by its
    // label.
    if (i_After.isEmpty() && i_Before.size() > 1)
        return Text(QT_TRANSLATE_NOOP("CanvasSteps", "Delete All Outputs"));
    if (i_After.size() == i_Before.size() + 1)
        return Text(QT_TRANSLATE_NOOP("CanvasSteps", "Add %1")).arg(i_After.last().label);
    if (i_After.size() + 1 == i_Before.size()) {
        // The first label that differs marks the deleted output: from 1, 2, 3 to 1, 3 the lists
        // part at index 1, giving "Delete 2". If the shorter list matches to its end, the last
        // output went; testing that first also keeps the index in range.
        for (int i = 0; i < i_Before.size(); ++i) {
            if (i == i_After.size() || i_Before.at(i).label != i_After.at(i).label)
                return Text(QT_TRANSLATE_NOOP("CanvasSteps", "Delete %1")).arg(i_Before.at(i).label);
        }
    }
    if (i_After.size() != i_Before.size())
        return Text(QT_TRANSLATE_NOOP("CanvasSteps", "Change Outputs"));
    QString name;
    for (int i = 0; i < i_After.size(); ++i) {
        const Canvas::Output& before = i_Before.at(i);
        const Canvas::Output& after = i_After.at(i);
        if (before == after)
            continue;
        // A second changed output: no single label fits the step.
        if (!name.isEmpty())
            return Text(QT_TRANSLATE_NOOP("CanvasSteps", "Change Outputs"));
        // Size is tested before place, because resizing from the left or top edge moves the corner
        // too.
        if (before.rect.size() != after.rect.size())
            name = Text(QT_TRANSLATE_NOOP("CanvasSteps", "Resize %1")).arg(after.label);
        else if (before.rect != after.rect)
            name = Text(QT_TRANSLATE_NOOP("CanvasSteps", "Move %1")).arg(after.label);
        else if (before.rotation != after.rotation)
            name = Text(QT_TRANSLATE_NOOP("CanvasSteps", "Turn %1")).arg(after.label);
        else
            name = Text(QT_TRANSLATE_NOOP("CanvasSteps", "Change %1")).arg(after.label);
    }
    return name;
}

} // namespace

QString Name(const Canvas::Setup& i_Before, const Canvas::Setup& i_After)
{
    // Whatever else changed along with the picture is not looked at.
    if (i_Before.picturePath != i_After.picturePath)
        return StepNames::LoadPicture();

    StepNames::Changes changes;
    const bool countChanged = i_Before.outputs.size() != i_After.outputs.size();
    // A new screen size moves the outputs it no longer holds; adding or
    // removing an output sets the label field to the next free label.
    if (i_Before.screen != i_After.screen)
        changes.Note(true, StepNames::ScreenSize());
    else
        changes.Note(true, OutputsName(i_Before.outputs, i_After.outputs));
    changes.Note(!countChanged && i_Before.nextLabel != i_After.nextLabel,
                 Text(QT_TRANSLATE_NOOP("CanvasSteps", "Change Output Name")));
    // The switch and the margins are noted together, so a step that changes both counts as one
    // change.
    changes.Note(i_Before.cropped != i_After.cropped || i_Before.crop != i_After.crop,
                 StepNames::Cropping(i_Before.cropped, i_After.cropped));
    changes.Note(i_Before.sizeMode != i_After.sizeMode || i_Before.customSize != i_After.customSize
                     || i_Before.sizeLocked != i_After.sizeLocked,
                 StepNames::ImageSize());
    changes.Note(i_Before.positionMode != i_After.positionMode || i_Before.customPosition != i_After.customPosition,
                 StepNames::ImagePosition());
    changes.Note(i_Before.background != i_After.background || i_Before.backgroundColor != i_After.backgroundColor,
                 StepNames::Background());
    changes.Note(i_Before.quality != i_After.quality, StepNames::PictureQuality());
    changes.Note(i_Before.prefix != i_After.prefix, StepNames::Prefix());
    // Nothing noted: the selection alone changed.
    return changes.Name();
}

} // namespace CanvasSteps
