#include "shell/WindowTitle.h"

#include <QFileInfo>

QString WindowTitle(const QString& i_ConfigurationFile)
{
    const QString program = QStringLiteral("NV Slicora");
    if (i_ConfigurationFile.isEmpty())
        return program + QStringLiteral("[*]");
    // Qt shows a doubled placeholder as one, and marks at the last of an odd run.
    QString name = QFileInfo(i_ConfigurationFile).fileName();
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return name + QStringLiteral("[*] - ") + program;
}
