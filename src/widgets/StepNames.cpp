/*
 * Supplies the translated names of undo steps and reduces the changes between two set-ups to a
 * single name. A namer notes each control that differs, and Changes::Name() answers with one name,
 * a general one or none; EditHistory makes no step of a change with an empty name.
 */
#include "widgets/StepNames.h"

#include <QCoreApplication>

namespace StepNames {

namespace {

QString Text(const char* i_Text)
{
    // Translates at each call, so a name follows the language then installed. The literals are
    // marked with QT_TRANSLATE_NOOP because the translation tools cannot see them through a
    // variable.
    return QCoreApplication::translate("StepNames", i_Text);
}

} // namespace

QString LoadPicture()
{
    return Text(QT_TRANSLATE_NOOP("StepNames", "Load Picture"));
}

QString LoadVideo()
{
    return Text(QT_TRANSLATE_NOOP("StepNames", "Load Video"));
}

QString LoadConfiguration()
{
    return Text(QT_TRANSLATE_NOOP("StepNames", "Load Configuration"));
}

QString ScreenSize()
{
    return Text(QT_TRANSLATE_NOOP("StepNames", "Change Screen Size"));
}

QString Cropping(bool i_Before, bool i_After)
{
    if (i_Before == i_After)
        return Text(QT_TRANSLATE_NOOP("StepNames", "Change Cropping"));
    return Text(i_After ? QT_TRANSLATE_NOOP("StepNames", "Turn Cropping On")
                        : QT_TRANSLATE_NOOP("StepNames", "Turn Cropping Off"));
}

QString ImageSize()
{
    return Text(QT_TRANSLATE_NOOP("StepNames", "Change Image Size"));
}

QString ImagePosition()
{
    return Text(QT_TRANSLATE_NOOP("StepNames", "Change Image Position"));
}

QString Background()
{
    return Text(QT_TRANSLATE_NOOP("StepNames", "Change Background"));
}

QString PictureQuality()
{
    return Text(QT_TRANSLATE_NOOP("StepNames", "Change Picture Quality"));
}

QString Prefix()
{
    return Text(QT_TRANSLATE_NOOP("StepNames", "Change Prefix"));
}

void Changes::Note(bool i_Changed, const QString& i_Name)
{
    // A name noted twice counts once, so two outputs changed alike keep their specific name.
    if (i_Changed && !i_Name.isEmpty() && !m_Names.contains(i_Name))
        m_Names.append(i_Name);
}

QString Changes::Name() const
{
    if (m_Names.isEmpty())
        return QString();
    if (m_Names.size() == 1)
        return m_Names.first();
    return Text(QT_TRANSLATE_NOOP("StepNames", "Change Set-up"));
}

} // namespace StepNames
