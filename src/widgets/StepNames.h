#pragma once

#include <QString>
#include <QStringList>

// The names of undo steps that both pages share, and how a page's namer
// gathers what changed between two of its set-ups.
namespace StepNames {

QString LoadPicture();
QString LoadVideo();
QString LoadConfiguration();
QString ScreenSize();
// Turning cropping on or off, or changing what it cuts.
QString Cropping(bool i_Before, bool i_After);
QString ImageSize();
QString ImagePosition();
QString Background();
QString PictureQuality();
QString Prefix();

// What changed, one control's name at a time.
class Changes
{
public:
    void Note(bool i_Changed, const QString& i_Name);
    // The one name noted; "Change Set-up" for several; empty for none.
    QString Name() const;

private:
    QStringList m_Names;
};

} // namespace StepNames
