/*
 * Formats a diagnostic line, decoding the function name as Latin-1 before filling it in.
 */
#include "engine/canvas/CanvasTrace.h"

QString CanvasTraceText(const char* i_Function, int i_Line, const QString& i_Message)
{
    return QStringLiteral("PageCanvasOption %1() Line %2 %3")
        .arg(QString::fromLatin1(i_Function))
        .arg(i_Line)
        .arg(i_Message);
}
