#pragma once

#include <QImage>
#include <QString>

// Test helpers that need no widget, for the engine's tests and all others.
namespace TestSupport {

// A picture with distinct pixels everywhere (a gradient with a marker at the
// origin), so that misplaced copies show up in comparisons.
QImage MakePatternImage(int width, int height);

// Saves i_Image into i_Dir as i_Name and returns the full path.
QString SaveImage(const QString& i_Dir, const QString& i_Name, const QImage& i_Image);

} // namespace TestSupport
