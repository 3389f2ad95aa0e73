// What the manifest says about the outputs an export writes.
#include "pages/canvas/PageCanvasOption.h"

#include "canvas_items/ClassNvPushOutputButton.h"
#include "canvas_items/ClassSourceItem.h"
#include "engine/canvas/CanvasManifest.h"

// Builds the manifest of a canvas export from the page's state and the planned files. The facts
// shared by the whole page are gathered first, because each entry's picture rectangle is worked
// out from the screen size, the crop and the placement. Then each planned file that has an item
// and a button gets an entry, in the plan's order.
Manifest::Document PAGE_CANVAS_OPTION::ExportManifest(const CanvasExport::OutputFilePlan& i_Plan) const
{
    Manifest::Document document;
    document.mode = Manifest::Document::Mode::Canvas;
    document.screenSize = QSize(m_ScreenWidth, m_ScreenHeight);
    document.picturePath = m_PicturePath;
    document.pictureSize = QSize(m_SourceImageWidth, m_SourceImageHeight);
    document.crop = CanvasExport::AppliedCrop(
        document.pictureSize, m_CroppedSourceImage.size(),
        QMargins(spinBoxCropLeft->value(), spinBoxCropTop->value(), spinBoxCropRight->value(),
                 spinBoxCropBottom->value()));
    const QRect placement(m_ImagePosX, m_ImagePosY, m_ImageWidthInScreen, m_ImageHeightInScreen);
    for (const CanvasExport::OutputFile& file : i_Plan.files) {
        // A file whose index has no views gets no entry, which keeps the two list reads below in
        // range.
        if (file.output < 0 || file.output >= m_OutputItems.size() || file.output >= m_OutputButtons.size())
            continue;
        Manifest::Entry entry;
        entry.fileName = file.fileName;
        entry.label = m_OutputButtons.at(file.output)->text();
        entry.screenRect = CanvasExport::CutRect(m_OutputItems.at(file.output)->sceneBoundingRect());
        entry.pictureRect = CanvasExport::OutputPictureRect(entry.screenRect, document.screenSize, placement,
                                                            m_CroppedSourceImage.size(), document.crop);
        document.files.append(entry);
    }
    return document;
}
