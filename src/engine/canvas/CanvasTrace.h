#pragma once

#include <QString>

// The line the canvas page hands to the diagnostic trace for an impossible
// case: "PageCanvasOption <function>() Line <line> <message>".
QString CanvasTraceText(const char* i_Function, int i_Line, const QString& i_Message);
