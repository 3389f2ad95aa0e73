#include "engine/shared/ProgressToken.h"

QString WaitingText()
{
    return QStringLiteral("Waiting for another export into this folder to finish...");
}
