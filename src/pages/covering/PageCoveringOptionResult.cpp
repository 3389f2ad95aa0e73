// Placement records, output images and the two previews.
#include "pages/covering/PageCoveringOption.h"
#include "engine/covering/CoveringRendering.h"
#include "pages/covering/LayoutItem.h"
#include "pages/covering/SeamOverlay.h"
#include "widgets/BusyInputGuard.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgressDialog.h"

#include <QGraphicsGridLayout>
#include <QGraphicsLinearLayout>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsWidget>
#include <QLayout>

// Deletes the scene's top-level items; their children go with them, so no
// item is deleted twice.
void PAGE_COVERING_OPTION::deleteSceneItems(QGraphicsScene* i_Scene)
{
    const QList<QGraphicsItem*> items = i_Scene->items(Qt::DescendingOrder);
    for (QGraphicsItem* item : items) {
        if (item->parentItem())
            continue;
        i_Scene->removeItem(item);
        delete item;
    }
    i_Scene->clear();
}

void PAGE_COVERING_OPTION::ComputeResultImages()
{
    m_RefreshPlan = Covering::MakePlan(m_Setup, pictureSize());
}

namespace {

// Output images of more bytes than this are computed behind a progress
// dialog (which shows itself only if the work lasts); smaller walls are done
// before a dialog could be seen, so they do without the extra event loop.
constexpr qint64 kProgressDialogBytes = qint64(32) << 20;

// Lays out at once what waits for the event loop. Innermost first: each
// layout that changes asks its parent's to be redone, one pass of the loop
// at a time.
void settlePendingLayouts(QWidget* i_Window)
{
    QList<QWidget*> widgets = i_Window->findChildren<QWidget*>();
    widgets.prepend(i_Window); // parents come before their children
    for (auto widget = widgets.crbegin(); widget != widgets.crend(); ++widget) {
        if (QLayout* layout = (*widget)->layout())
            layout->activate();
    }
}

} // namespace

void PAGE_COVERING_OPTION::produceOutputImages(const QSize& i_Cell, QVector<QImage>* o_Cells, bool* o_OutOfMemory,
                                               bool* o_Cancelled)
{
    m_Refreshed.reset();
    m_OutputImages.reset();
    *o_OutOfMemory = false;
    *o_Cancelled = false;
    const int count = m_Setup.columns * m_Setup.rows;
    const qint64 bytes = count * Covering::ImageBytes(m_Setup.outputSize.width(), m_Setup.outputSize.height());
    if (bytes > m_ImageByteBudget) {
        *o_OutOfMemory = true;
        return;
    }
    const Covering::Rendering rendering(m_Setup, m_SourceImage);
    if (rendering.outOfMemory()) {
        *o_OutOfMemory = true;
        return;
    }

    ProgressToken progress;
    Covering::Previews previews;
    auto render = [&] { previews = Covering::RenderPreviews(rendering, i_Cell, &progress); };
    if (bytes > kProgressDialogBytes) {
        const BusyFlag busy(m_Busy);
        const BusyInputGuard guard;
        ProgressDialog::Run(this, tr("Computing the output images..."), count, progress, render);
    } else {
        render();
    }
    if (previews.cancelled) {
        *o_Cancelled = true;
        return;
    }
    // Plain background in place of a picture that did not fit in memory
    // would look like a result; such a set-up is not exported.
    if (!previews.complete) {
        *o_OutOfMemory = true;
        return;
    }
    m_Refreshed = Refreshed{m_Setup, m_SourceImage};
    *o_Cells = previews.cells;
}

const Covering::ImageTable& PAGE_COVERING_OPTION::OutputImages() const
{
    if (!m_OutputImages) {
        m_OutputImages = Covering::NullImageTable();
        if (m_Refreshed) {
            const Covering::Rendering rendering(m_Refreshed->setup, m_Refreshed->picture);
            for (int index = 0; index < rendering.count(); ++index) {
                const Covering::PlannedOutput& output = rendering.plan().outputs.at(index);
                (*m_OutputImages)[output.column][output.row] = rendering.render(index);
            }
        }
    }
    return *m_OutputImages;
}

void PAGE_COVERING_OPTION::replaceScene(QGraphicsScene*& io_Scene, QGraphicsView* i_View)
{
    deleteSceneItems(io_Scene);
    // The view still shows the old scene until it receives the new one below.
    io_Scene->deleteLater();
    io_Scene = new QGraphicsScene(this);
    i_View->setScene(io_Scene);
}

// The crop boxes keep their values while cropping is off (a configuration
// sets them); they cut the picture only while it is on.
void PAGE_COVERING_OPTION::refresfSourcePreview()
{
    m_WorkingImage = Covering::WorkingPicture(m_Setup, m_SourceImage);
    const QSize room(graphicsViewSource->width() - 25, graphicsViewSource->height() - 25);
    QPixmap preview;
    if (!m_WorkingImage.isNull() && !room.isEmpty()) {
        preview = QPixmap::fromImage(
            m_WorkingImage.scaled(room, Qt::KeepAspectRatio, Qt::FastTransformation));
    }
    replaceScene(m_SourceScene, graphicsViewSource);
    if (!m_Setup.picturePath.isEmpty())
        m_SourceScene->addPixmap(preview)->setPos(0, 0);
}

void PAGE_COVERING_OPTION::ClearResultPreview()
{
    // It reads the cells.
    delete m_SeamOverlay;
    m_SeamOverlay = nullptr;
    for (const QList<LayoutItem*>& column : qAsConst(m_PreviewItems))
        qDeleteAll(column);
    m_PreviewItems.clear();
    showResultOutOfDate(false);
}

void PAGE_COVERING_OPTION::RefreshResult()
{
    if (m_WorkingImage.isNull() || m_Busy)
        return;
    setCursor(Qt::WaitCursor);
    ClearResultPreview();
    ComputeResultImages();

    // Controls changed just before (a configuration read, new read-outs)
    // still wait for the event loop to lay them out; fit the preview to the
    // view as it will be laid out, not as it was.
    settlePendingLayouts(window());
    const int columns = m_Setup.columns;
    const int rows = m_Setup.rows;
    const QSize cell = Covering::PreviewCellSize(graphicsViewResult->size(), columns, rows,
                                                 m_Setup.outputSize.width(), m_Setup.outputSize.height());
    bool outOfMemory = false;
    bool cancelled = false;
    QVector<QImage> cells;
    produceOutputImages(cell, &cells, &outOfMemory, &cancelled);
    if (cancelled) {
        // As before any Refresh: an empty result and Refresh to press again.
        replaceScene(m_ResultScene, graphicsViewResult);
        unsetCursor();
        setRefreshNeeded(true);
        return;
    }

    auto* column = new QGraphicsLinearLayout(Qt::Vertical);
    auto* grid = new QGraphicsGridLayout;
    bool previewFailed = outOfMemory;
    for (int i = 0; i < columns; ++i) {
        QList<LayoutItem*> items;
        for (int j = 0; j < rows; ++j) {
            const QImage scaled = cells.value(i * rows + j);
            if (scaled.isNull())
                previewFailed = true;
            auto* item = new LayoutItem(QPixmap::fromImage(scaled));
            items.append(item);
            grid->addItem(item, j, i, 1, 1);
            grid->setSpacing(10);
        }
        m_PreviewItems.append(items);
    }
    column->addItem(grid);
    auto* preview = new QGraphicsWidget(nullptr, Qt::WindowFlags());
    preview->setLayout(column);

    replaceScene(m_ResultScene, graphicsViewResult);
    if (!m_Setup.picturePath.isEmpty() && !previewFailed) {
        m_ResultScene->addItem(preview);
        preview->adjustSize();
        showNewPreview(m_Setup, cell, preview->geometry());
    } else {
        // Nothing shows the preview; its items go through their list, so
        // they are deleted once, then the widget with its layouts.
        ClearResultPreview();
        delete preview;
    }
    unsetCursor();

    if (outOfMemory) {
        ShowPageMessageBox(this, QMessageBox::Warning, Covering::OutOfMemoryText());
    } else if (previewFailed) {
        ShowPageMessageBox(
            this, QMessageBox::Warning,
            QStringLiteral("Unable to preview the result. Try reducing output size or screen size!"));
    } else {
        setRefreshNeeded(false);
    }
}
