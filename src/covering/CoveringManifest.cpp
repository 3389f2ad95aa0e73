/*
 * Works out what part of the picture an output shows and adds the manifest to an export's result.
 */
#include "covering/CoveringManifest.h"

namespace Covering {

QRect ShownPicturePart(const s_imgSizePosOnScreen& i_Record, const QSize& i_Placed)
{
    // The second edge is exclusive: imgX1 10 and imgX2 110 give a width of 100.
    const QRect part(i_Record.imgX1, i_Record.imgY1, i_Record.imgX2 - i_Record.imgX1,
                     i_Record.imgY2 - i_Record.imgY1);
    const QSize covered(i_Record.outX2 - i_Record.outX1, i_Record.outY2 - i_Record.outY1);
    if (covered.isEmpty() || part.isEmpty())
        return QRect();
    // Pixels of the part beyond the picture's edge stay background.
    return part.intersected(QRect(QPoint(0, 0), i_Placed));
}

void AddManifest(const QString& i_Folder, const Manifest::Document& i_Document, ExportResult* io_Result)
{
    QString path;
    // A manifest that fails joins the failed files, so succeeded() turns false.
    if (Manifest::WriteForWrittenFiles(i_Folder, i_Document, io_Result->writtenFiles, &path))
        io_Result->manifestPath = path;
    else
        io_Result->failedFiles.append(path);
}

} // namespace Covering
