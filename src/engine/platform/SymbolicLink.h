#pragma once

#include <QString>

// Makes i_LinkPath a symbolic link to i_TargetPath, replacing a link of that
// name, and waits until that is done. The outcome is not reported: a missing
// link only costs the convenience of a fixed name.
void PointSymbolicLink(const QString& i_LinkPath, const QString& i_TargetPath);
