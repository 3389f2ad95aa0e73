#include "shell/MainWindow.h"

#include "BuildSettings.h"
#include "shell/ExportStatus.h"
#include "shell/WindowFit.h"
#include "shell/WindowTitle.h"
#include "widgets/RememberedFolders.h"
#include "widgets/ViewZoom.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTextStream>
#include <QUrl>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent, Qt::WindowFlags())
    , m_Manager(nullptr)
    , m_Settings(QLatin1String(RememberedFolders::kOrganisation), QLatin1String(RememberedFolders::kApplication))
    , m_CoveringPage(this)
    , m_CanvasPage(this)
    , m_LastConfigurationDir(RememberedFolders::StartFolder(RememberedFolders::Kind::Configurations))
    , m_StyleSheet()
    , m_ModeButtonGroup()
{
    setupUi(this);

    m_Manager = new QNetworkAccessManager(this);
    connect(m_Manager, &QNetworkAccessManager::finished, this, &MainWindow::fileIsReady);
    StartUpdateCheck();

    stackedWidgetGeneral->addWidget(&m_CoveringPage);
    stackedWidgetGeneral->addWidget(&m_CanvasPage);
    FitToScreen();

    logoNV->setPixmap(QPixmap(QStringLiteral(":/Logo/logo-nv.png")));

    pushButtonCoveringMode->setCheckable(true);
    pushButtonCanvasMode->setCheckable(true);
    pushButtonCoveringMode->setChecked(true);
    m_ModeButtonGroup.addButton(pushButtonCoveringMode, 0);
    m_ModeButtonGroup.addButton(pushButtonCanvasMode, 1);

    // idClicked is buttonClicked(int) under its current name.
    connect(&m_ModeButtonGroup, &QButtonGroup::idClicked, this, &MainWindow::SLOT_ChangeMode);
    connect(logoNV, &ClickableQLabel::clicked, this, &MainWindow::SLOT_ClickNVLink);
    SetUpShortcuts();
    // Files come and go while the window is open.
    connect(menuOpenRecent, &QMenu::aboutToShow, this, &MainWindow::ShowRecentConfigurations);
    ShowRecentConfigurations();

    m_SavedCoveringSetup = m_CoveringPage.GetSetup();
    m_SavedCanvasSetup = m_CanvasPage.GetSetup();
    m_SavedCoveringSource = m_CoveringPage.GetSourceMembers();
    m_SavedCanvasSource = m_CanvasPage.GetSourceMembers();
    connect(&m_CoveringPage, &PAGE_COVERING_OPTION::SetupChanged, this, &MainWindow::updateTitle);
    connect(&m_CanvasPage, &PAGE_CANVAS_OPTION::SetupChanged, this, &MainWindow::updateTitle);
    updateTitle();

    m_ExportStatus = new ExportStatus(this);
    statusBar()->addWidget(m_ExportStatus, 1);
    connect(&m_CoveringPage, &PAGE_COVERING_OPTION::ExportFinished, m_ExportStatus, &ExportStatus::Show);
    connect(&m_CanvasPage, &PAGE_CANVAS_OPTION::ExportFinished, m_ExportStatus, &ExportStatus::Show);
    connect(&m_CoveringPage, &PAGE_COVERING_OPTION::SetupChanged, m_ExportStatus, &ExportStatus::Clear);
    connect(&m_CanvasPage, &PAGE_CANVAS_OPTION::SetupChanged, m_ExportStatus, &ExportStatus::Clear);

    // Keys and drops meant for the window, whichever control they reach.
    qApp->installEventFilter(this);
    setAcceptDrops(true);
    setWindowIcon(QIcon(QStringLiteral(":/icons/icone-about.png")));
    LoadStyleSheet();
}

MainWindow::~MainWindow()
{
    // Nothing of a window being taken apart is a key or a drop for it.
    qApp->removeEventFilter(this);
    delete m_Manager;
    m_Manager = nullptr;
    // The pages are members: each leaves the stacked widget as it is destroyed,
    // before the base class deletes the rest of the widget tree. The stack
    // then reports a new current page, which must not reach the menu entries
    // that ask a page already destroyed.
    disconnect(stackedWidgetGeneral, nullptr, this, nullptr);
    m_CoveringPage.disconnect(this);
    m_CanvasPage.disconnect(this);
    m_CoveringPage.History().disconnect(this);
    m_CanvasPage.History().disconnect(this);
}

void MainWindow::FitToScreen()
{
    // On a small screen, or at a large scale, the pages are larger than the
    // window can be: they scroll under the mode buttons, which stay.
    auto* pages = new QScrollArea(mainWidget);
    pages->setObjectName(QStringLiteral("scrollAreaPages"));
    pages->setFrameShape(QFrame::NoFrame);
    pages->setWidgetResizable(true);
    // The room the pages always had (in a window of 1280 x 768, its least),
    // where their controls are pressed together but whole; a page scrolls
    // only in less, not wherever less than it would like.
    stackedWidgetGeneral->setMinimumSize(1280, 660);
    verticalLayout->replaceWidget(stackedWidgetGeneral, pages);
    pages->setWidget(stackedWidgetGeneral);

    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect available = shown ? shown->availableGeometry() : QRect(QPoint(0, 0), size());
    const WindowFit fit = FitWindow(QSize(1280, 800), QSize(640, 400), available);
    setMinimumSize(fit.minimum);
    resize(fit.size);
    if (fit.maximized) {
        move(available.topLeft());
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void MainWindow::SLOT_ChangeMode(SDWord i_PageMode)
{
    QWidget* page = nullptr;
    if (i_PageMode == 0)
        page = &m_CoveringPage;
    else if (i_PageMode == 1)
        page = &m_CanvasPage;
    if (!page)
        return;
    const int index = stackedWidgetGeneral->indexOf(page);
    if (index >= 0)
        stackedWidgetGeneral->setCurrentIndex(index);
}

void MainWindow::SLOT_ClickNVLink()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral(SLICORA_HOME_PAGE_URL)));
}

void MainWindow::on_actionQuitter_triggered()
{
    close();
}

bool MainWindow::HasUnsavedChanges() const
{
    // The crop boxes' limits follow the order of the edits and are not
    // saved: a crop put back as it was leaves nothing to save.
    Covering::Setup covering = m_CoveringPage.GetSetup();
    covering.cropLimit = m_SavedCoveringSetup.cropLimit;
    return covering != m_SavedCoveringSetup || m_CanvasPage.GetSetup() != m_SavedCanvasSetup
        || m_CoveringPage.GetSourceMembers() != m_SavedCoveringSource
        || m_CanvasPage.GetSourceMembers() != m_SavedCanvasSource;
}

void MainWindow::takeAsSaved(const QString& i_FileName)
{
    m_ConfigurationFile = i_FileName;
    m_SavedCoveringSetup = m_CoveringPage.GetSetup();
    m_SavedCanvasSetup = m_CanvasPage.GetSetup();
    m_SavedCoveringSource = m_CoveringPage.GetSourceMembers();
    m_SavedCanvasSource = m_CanvasPage.GetSourceMembers();
    updateTitle();
}

void MainWindow::updateTitle()
{
    setWindowTitle(WindowTitle(m_ConfigurationFile));
    // Qt draws the modified mark only where the title text holds "[*]".
    setWindowModified(HasUnsavedChanges());
}

QMessageBox::StandardButton MainWindow::askToSaveChanges()
{
    const QString text = m_ConfigurationFile.isEmpty()
        ? tr("The set-up has changes that are not saved. Save them before closing?")
        : tr("The set-up has changes that are not saved in %1. Save them before closing?")
              .arg(QDir::toNativeSeparators(m_ConfigurationFile));
    QMessageBox box(QMessageBox::Question, QStringLiteral("NV Slicora"), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    // The main style sheet is set on mainWidget, not on the window, so a box whose parent is the
    // window needs it set again.
    box.setStyleSheet(m_StyleSheet);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Save);
    // Escape or closing the box counts as Cancel, which keeps the window open.
    box.setEscapeButton(QMessageBox::Cancel);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void MainWindow::closeEvent(QCloseEvent* i_Event)
{
    if (!HasUnsavedChanges()) {
        i_Event->accept();
        return;
    }
    bool close = false;
    switch (askToSaveChanges()) {
    case QMessageBox::Save:
        close = saveConfiguration();
        break;
    case QMessageBox::Discard:
        close = true;
        break;
    default:
        break;
    }
    if (close)
        i_Event->accept();
    else
        i_Event->ignore();
}

void MainWindow::SetUpShortcuts()
{
    actionLoadConfiguration->setShortcuts(QKeySequence::Open);
    actionSaveConfiguration->setShortcuts(QKeySequence::Save);
    // Windows has no standard key for it.
    actionSaveConfigurationAs->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S));
    // Windows has no standard key to quit.
    actionQuitter->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Q));
    actionSaveImages->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_E));
    actionRefresh->setShortcuts(QKeySequence::Refresh);
    actionUserGuide->setShortcuts(QKeySequence::HelpContents);
    actionZoomFit->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_0));
    actionZoomActual->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_1));
    actionUndo->setShortcuts(QKeySequence::Undo);
    // Both keys people bring from other programs, on every system.
    actionRedo->setShortcuts({QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z), QKeySequence(Qt::CTRL + Qt::Key_Y)});

    connect(stackedWidgetGeneral, &QStackedWidget::currentChanged, this, &MainWindow::UpdatePageActions);
    connect(&m_CoveringPage, &PAGE_COVERING_OPTION::RefreshEnabledChanged, this, &MainWindow::UpdatePageActions);
    connect(&m_CoveringPage, &PAGE_COVERING_OPTION::SaveImagesEnabledChanged, this,
            &MainWindow::UpdatePageActions);
    connect(&m_CanvasPage, &PAGE_CANVAS_OPTION::SaveImagesEnabledChanged, this, &MainWindow::UpdatePageActions);
    connect(&m_CoveringPage, &PAGE_COVERING_OPTION::ExportVideoEnabledChanged, this,
            &MainWindow::UpdatePageActions);
    connect(&m_CanvasPage, &PAGE_CANVAS_OPTION::ExportVideoEnabledChanged, this, &MainWindow::UpdatePageActions);
    connect(&m_CoveringPage.History(), &EditHistory::Changed, this, &MainWindow::UpdateEditActions);
    connect(&m_CanvasPage.History(), &EditHistory::Changed, this, &MainWindow::UpdateEditActions);
    UpdatePageActions();
}

void MainWindow::UpdatePageActions()
{
    const bool covering = stackedWidgetGeneral->currentWidget() == &m_CoveringPage;
    actionSaveImages->setEnabled(covering ? m_CoveringPage.CanSaveImages() : m_CanvasPage.CanSaveImages());
    actionExportVideo->setEnabled(covering ? m_CoveringPage.CanExportVideo() : m_CanvasPage.CanExportVideo());
    actionRefresh->setEnabled(covering && m_CoveringPage.CanRefresh());
    UpdateEditActions();
}

EditHistory& MainWindow::ShownHistory()
{
    if (stackedWidgetGeneral->currentWidget() == &m_CanvasPage)
        return m_CanvasPage.History();
    return m_CoveringPage.History();
}

void MainWindow::UpdateEditActions()
{
    const EditHistory& history = ShownHistory();
    actionUndo->setEnabled(history.CanUndo());
    actionRedo->setEnabled(history.CanRedo());
    actionUndo->setText(history.CanUndo() ? tr("Undo %1").arg(history.UndoName()) : tr("Undo"));
    actionRedo->setText(history.CanRedo() ? tr("Redo %1").arg(history.RedoName()) : tr("Redo"));
}

ViewZoom& MainWindow::ShownZoom()
{
    if (stackedWidgetGeneral->currentWidget() == &m_CanvasPage)
        return m_CanvasPage.ScreenZoom();
    return m_CoveringPage.ResultZoom();
}

void MainWindow::on_actionZoomFit_triggered()
{
    ShownZoom().Fit();
}

void MainWindow::on_actionZoomActual_triggered()
{
    ShownZoom().ShowActualSize();
}

void MainWindow::on_actionUndo_triggered()
{
    if (stackedWidgetGeneral->currentWidget() == &m_CanvasPage)
        m_CanvasPage.Undo();
    else
        m_CoveringPage.Undo();
}

void MainWindow::on_actionRedo_triggered()
{
    if (stackedWidgetGeneral->currentWidget() == &m_CanvasPage)
        m_CanvasPage.Redo();
    else
        m_CoveringPage.Redo();
}

bool MainWindow::eventFilter(QObject* i_Watched, QEvent* i_Event)
{
    if (!i_Watched->isWidgetType() || static_cast<QWidget*>(i_Watched)->window() != this)
        return QMainWindow::eventFilter(i_Watched, i_Event);
    // Over a text box as anywhere else, a dropped file opens, and its name
    // is not typed into the box.
    if (TakeFileDrop(i_Event))
        return true;
    if (i_Event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(i_Event);
        const QKeySequence pressed(key->key() | int(key->modifiers()));
        for (const QAction* action : {actionUndo, actionRedo}) {
            if (action->shortcuts().contains(pressed)) {
                // Not taken by the box: the window's entry answers the key.
                key->ignore();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(i_Watched, i_Event);
}

void MainWindow::on_actionSaveImages_triggered()
{
    // The page is asked again here, so the slot does nothing when saving is not possible, whatever
    // state the menu entry is in.
    if (stackedWidgetGeneral->currentWidget() == &m_CanvasPage) {
        if (m_CanvasPage.CanSaveImages())
            m_CanvasPage.SaveImages();
    } else if (m_CoveringPage.CanSaveImages()) {
        m_CoveringPage.SaveImages();
    }
}

void MainWindow::on_actionExportVideo_triggered()
{
    // The page's own button, which asks the settings and the folder.
    if (stackedWidgetGeneral->currentWidget() == &m_CanvasPage)
        m_CanvasPage.ExportVideo();
    else
        m_CoveringPage.ExportVideo();
}

void MainWindow::on_actionRefresh_triggered()
{
    if (stackedWidgetGeneral->currentWidget() == &m_CoveringPage && m_CoveringPage.CanRefresh())
        m_CoveringPage.RefreshResult();
}

void MainWindow::LoadStyleSheet()
{
    QFile file(QStringLiteral(":/style sheet/StyleSheet_Windows.css"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream stream(&file);
    m_StyleSheet = stream.readAll();
    // The whole window: its menus, status bar and every dialog it opens, as
    // the pages.
    setStyleSheet(m_StyleSheet);
}
