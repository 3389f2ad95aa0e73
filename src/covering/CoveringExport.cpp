/*
 * Names the output images and writes them as PNG files, column by column, sorting each path into
 * written or failed.
 */
#include "covering/CoveringExport.h"

#include "shared/FileNames.h"

namespace Covering {

QString OutputFileName(const QString& i_Prefix, int i_Column, int i_Row)
{
    // Prefix "wall", column 2, row 0 give "wall_2_0.png". The prefix is joined on after arg(), so
    // a "%1" in it stays as it is.
    return i_Prefix + QStringLiteral("_%1_%2.png").arg(i_Column).arg(i_Row);
}

QString ExportPrefix(const QString& i_FieldText, const QString& i_PicturePath)
{
    return i_FieldText.isEmpty() ? PictureBaseName(i_PicturePath) : i_FieldText;
}

ExportResult WriteOutputImages(const QString& i_Folder, const QString& i_Prefix,
                               const ImageTable& i_Images, int i_Columns, int i_Rows,
                               int i_Quality)
{
    ExportResult result;
    for (int column = 0; column < i_Columns; ++column) {
        for (int row = 0; row < i_Rows; ++row) {
            const QString path = i_Folder + QLatin1Char('/') + OutputFileName(i_Prefix, column, row);
            // value() gives a null image outside the table, which ends as a failed file.
            const QImage image = i_Images.value(column).value(row);
            if (!image.isNull() && image.save(path, "PNG", i_Quality))
                result.writtenFiles.append(path);
            else
                result.failedFiles.append(path);
        }
    }
    return result;
}

} // namespace Covering
