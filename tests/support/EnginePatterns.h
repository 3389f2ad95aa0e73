#pragma once

// Test pictures that need no window, for every test.

#include <QImage>
#include <QString>

namespace TestSupport {

// A picture with distinct pixels everywhere (a gradient with a marker at the
// origin), so that misplaced copies show up in comparisons.
QImage MakePatternImage(int width, int height);

// Saves i_Image into i_Dir as i_Name and returns the full path.
QString SaveImage(const QString& i_Dir, const QString& i_Name, const QImage& i_Image);

} // namespace TestSupport
