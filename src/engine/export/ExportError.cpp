/*
 * Builds export failures as plain values and words the Source kind; Memory carries no reason text,
 * and frame stays -1 except for Source.
 */
#include "engine/export/ExportError.h"

#include <QDir>

ExportError ExportError::Write(const QString& i_Path, const QString& i_Reason)
{
    return {Kind::Write, i_Path, i_Reason, -1};
}

ExportError ExportError::Memory(const QString& i_Path)
{
    return {Kind::Memory, i_Path, QString(), -1};
}

ExportError ExportError::Source(const QString& i_Path, int i_Frame, const QString& i_Reason)
{
    return {Kind::Source, i_Path, i_Reason, i_Frame};
}

// The reason stands between two sentences, so it has to bring its own verb and full stop.
QString ExportError::sourceText() const
{
    return QStringLiteral("Frame %1 of the sequence (%2) %3 The export stopped there; the frames before it were "
                          "written.")
        .arg(frame)
        .arg(QDir::toNativeSeparators(path), reason);
}
