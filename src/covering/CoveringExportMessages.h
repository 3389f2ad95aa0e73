#pragma once

#include "covering/CoveringExport.h"

#include <QStringList>

namespace Covering {

// The sentences the user is told about an export: a refused prefix (the
// prefix field's text i_Prefix), files that could not be written. None when
// all went well, nor for an export refused for want of images, which the
// Refresh has already explained.
QStringList ExportProblems(const ExportResult& i_Result, const QString& i_Prefix);

} // namespace Covering
