// What the manifest says about the output images of the last Refresh.
#include "pages/covering/PageCoveringOption.h"

#include "engine/covering/CoveringManifest.h"

Manifest::Document PAGE_COVERING_OPTION::ExportManifest(const QString& i_Prefix) const
{
    Manifest::Document document;
    document.mode = Manifest::Document::Mode::Covering;
    document.screenSize = QSize(m_ScreenCovW, m_ScreenCovH);
    document.picturePath = m_PicturePath;
    document.pictureSize = QSize(m_ImgW, m_ImgH);
    document.crop = QMargins(m_CropLeft, m_CropTop, m_CropRight, m_CropBottom);
    const QSize placed(m_ImgOnScreenW, m_ImgOnScreenH);
    for (int column = 0; column < m_ScreenW; ++column) {
        for (int row = 0; row < m_ScreenH; ++row) {
            const s_imgSizePosOnScreen& record = m_ImgSizePosList.at(column).at(row);
            Manifest::Entry entry;
            entry.fileName = Covering::OutputFileName(i_Prefix, column, row);
            entry.column = column;
            entry.row = row;
            entry.screenRect = QRect(Covering::OutputStart(column, record.outWidth, m_CoveringSumH),
                                     Covering::OutputStart(row, record.outHeight, m_CoveringSumV),
                                     record.outWidth, record.outHeight);
            entry.pictureRect = Manifest::LoadedPictureRect(Covering::ShownPicturePart(record, placed), placed,
                                                            m_WorkingImage.size(), document.crop);
            document.files.append(entry);
        }
    }
    return document;
}
