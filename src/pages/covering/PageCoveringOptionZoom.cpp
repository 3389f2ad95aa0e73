// The RESULT view: zoom and pan, the seams shown over the preview, and the
// output images in full where the view is zoomed in past the preview.
#include "pages/covering/PageCoveringOption.h"

#include "engine/covering/CoveringRendering.h"
#include "pages/covering/LayoutItem.h"
#include "pages/covering/SeamOverlay.h"
#include "widgets/RememberedFolders.h"
#include "widgets/ViewZoom.h"

#include <QGraphicsScene>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>

#include <map>
#include <utility>

namespace {

const QString kShowSeamsKey = QStringLiteral("ShowSeams");
// How long the view must rest before output images are made for it, and the
// most pixels of them it holds at once.
constexpr int kDetailDelayMs = 80;
constexpr qint64 kMaxDetailPixels = qint64(64) << 20;

QSettings Settings()
{
    return QSettings(QLatin1String(RememberedFolders::kOrganisation), QLatin1String(RememberedFolders::kApplication));
}

} // namespace

void PAGE_COVERING_OPTION::setUpResultView()
{
    // Nothing in the preview is dragged: the left button pans it too.
    m_ResultZoom = new ViewZoom(graphicsViewResult, true);
    // The preview is made for the view's size; fitting never enlarges it.
    m_ResultZoom->SetFitLimit(1.0);
    // The seams' labels are drawn at one size whatever the zoom.
    graphicsViewResult->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    m_ResultDetailTimer = new QTimer(this);
    m_ResultDetailTimer->setSingleShot(true);
    m_ResultDetailTimer->setInterval(kDetailDelayMs);
    connect(m_ResultDetailTimer, &QTimer::timeout, this, &PAGE_COVERING_OPTION::showResultDetail);
    connect(m_ResultZoom, &ViewZoom::Changed, m_ResultDetailTimer, qOverload<>(&QTimer::start));
    const QSignalBlocker blocker(checkBoxShowSeams);
    checkBoxShowSeams->setChecked(Settings().value(kShowSeamsKey, false).toBool());
}

void PAGE_COVERING_OPTION::showNewPreview(const Covering::Setup& i_Setup, const QSize& i_Cell, const QRectF& i_Preview)
{
    m_PreviewSetup = i_Setup;
    m_ResultZoom->SetPixelSize(i_Setup.outputSize.width() > 0 ? double(i_Cell.width()) / i_Setup.outputSize.width()
                                                               : 1.0);
    m_ResultZoom->SetFitRect(i_Preview);
    m_ResultZoom->Fit();
    showSeams();
}

void PAGE_COVERING_OPTION::on_checkBoxShowSeams_toggled(bool i_Checked)
{
    Settings().setValue(kShowSeamsKey, i_Checked);
    showSeams();
}

void PAGE_COVERING_OPTION::showSeams()
{
    delete m_SeamOverlay;
    m_SeamOverlay = nullptr;
    if (!checkBoxShowSeams->isChecked() || m_PreviewItems.isEmpty())
        return;
    m_SeamOverlay = new SeamOverlay(SeamZones::Of(m_PreviewSetup), m_PreviewItems, m_PreviewSetup.outputSize);
    m_ResultScene->addItem(m_SeamOverlay);
}

void PAGE_COVERING_OPTION::showResultDetail()
{
    m_ResultDetailTimer->stop();
    const int outputWidth = m_PreviewSetup.outputSize.width();
    const int outputHeight = m_PreviewSetup.outputSize.height();
    const QRectF visible = m_ResultZoom->VisibleSceneRect();
    // Only the preview of the last complete Refresh can be made in full.
    const bool current = m_Refreshed && m_Refreshed->setup == m_PreviewSetup && !m_PreviewItems.isEmpty();
    std::map<std::pair<int, int>, LayoutItem*> wanted;
    qint64 pixels = 0;
    for (int column = 0; column < m_PreviewItems.size(); ++column) {
        for (int row = 0; row < m_PreviewItems.at(column).size(); ++row) {
            LayoutItem* cell = m_PreviewItems.at(column).at(row);
            const double cellZoom = outputWidth > 0 ? double(cell->pixmap().width()) / outputWidth : 1.0;
            // Past the preview's own pixels on the screen.
            const bool shown = current && !m_ResultZoom->IsFitted() && m_ResultZoom->Zoom() > cellZoom
                && cell->PictureRect().translated(cell->scenePos()).intersects(visible)
                && pixels + qint64(outputWidth) * outputHeight <= kMaxDetailPixels;
            if (shown) {
                wanted[{column, row}] = cell;
                pixels += qint64(outputWidth) * outputHeight;
            } else {
                cell->SetDetail(QPixmap());
            }
        }
    }
    if (wanted.empty())
        return;
    const Covering::Rendering rendering(m_Refreshed->setup, m_Refreshed->picture);
    for (int index = 0; index < rendering.count(); ++index) {
        const Covering::PlannedOutput& output = rendering.plan().outputs.at(index);
        const auto found = wanted.find({output.column, output.row});
        if (found != wanted.end() && !found->second->HasDetail())
            found->second->SetDetail(QPixmap::fromImage(rendering.render(index)));
    }
}
