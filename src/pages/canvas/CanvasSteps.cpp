#include "pages/canvas/CanvasSteps.h"

#include "widgets/SetupHistory.h"

#include <QCoreApplication>
#include <QStringList>

namespace CanvasSteps {

namespace {

QString Text(const char* i_Text)
{
    return QCoreApplication::translate("CanvasSteps", i_Text);
}

// The outputs added, removed or changed; empty when they are the same.
QString OutputsName(const QVector<Canvas::Output>& i_Before, const QVector<Canvas::Output>& i_After)
{
    if (i_After.isEmpty() && i_Before.size() > 1)
        return Text(QT_TRANSLATE_NOOP("CanvasSteps", "Delete All Outputs"));
    if (i_After.size() == i_Before.size() + 1)
        return Text(QT_TRANSLATE_NOOP("CanvasSteps", "Add %1")).arg(i_After.last().label);
    if (i_After.size() + 1 == i_Before.size()) {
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
        if (!name.isEmpty())
            return Text(QT_TRANSLATE_NOOP("CanvasSteps", "Change Outputs"));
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
    if (i_Before.picturePath != i_After.picturePath)
        return EditHistory::LoadPictureName();

    QStringList changes;
    auto note = [&changes](bool i_Changed, const QString& i_Name) {
        if (i_Changed && !changes.contains(i_Name))
            changes.append(i_Name);
    };
    const QString outputs = OutputsName(i_Before.outputs, i_After.outputs);
    const bool countChanged = i_Before.outputs.size() != i_After.outputs.size();
    // A new screen size moves the outputs it no longer holds; adding or
    // removing an output sets the label field to the next free label.
    if (i_Before.screen != i_After.screen)
        note(true, Text(QT_TRANSLATE_NOOP("CanvasSteps", "Change Screen Size")));
    else
        note(!outputs.isEmpty(), outputs);
    note(!countChanged && i_Before.nextLabel != i_After.nextLabel,
         Text(QT_TRANSLATE_NOOP("CanvasSteps", "Change Output Name")));
    if (i_Before.cropped != i_After.cropped) {
        note(true, Text(i_After.cropped ? QT_TRANSLATE_NOOP("CanvasSteps", "Turn Cropping On")
                                        : QT_TRANSLATE_NOOP("CanvasSteps", "Turn Cropping Off")));
    } else {
        note(i_Before.crop != i_After.crop, Text(QT_TRANSLATE_NOOP("CanvasSteps", "Change Cropping")));
    }
    note(i_Before.sizeMode != i_After.sizeMode || i_Before.customSize != i_After.customSize
             || i_Before.sizeLocked != i_After.sizeLocked,
         Text(QT_TRANSLATE_NOOP("CanvasSteps", "Change Image Size")));
    note(i_Before.positionMode != i_After.positionMode || i_Before.customPosition != i_After.customPosition,
         Text(QT_TRANSLATE_NOOP("CanvasSteps", "Change Image Position")));
    note(i_Before.background != i_After.background || i_Before.backgroundColor != i_After.backgroundColor,
         Text(QT_TRANSLATE_NOOP("CanvasSteps", "Change Background")));
    note(i_Before.quality != i_After.quality, Text(QT_TRANSLATE_NOOP("CanvasSteps", "Change Picture Quality")));
    note(i_Before.prefix != i_After.prefix, Text(QT_TRANSLATE_NOOP("CanvasSteps", "Change Prefix")));

    if (changes.isEmpty())
        return QString(); // the selection alone
    if (changes.size() == 1)
        return changes.first();
    return EditHistory::ChangeSetupName();
}

} // namespace CanvasSteps
