#pragma once

#include "ui_MainWindow.h"

#include "engine/shared/Types.h"
#include "pages/canvas/PageCanvasOption.h"
#include "pages/covering/PageCoveringOption.h"

#include <QButtonGroup>
#include <QMainWindow>
#include <QMessageBox>
#include <QSettings>
#include <QString>
#include <QStringList>

class ExportStatus;
class UserGuideWindow;
class ViewZoom;
class QCloseEvent;
class QJsonObject;
class QNetworkAccessManager;
class QNetworkReply;

class MainWindow : public QMainWindow, private Ui::MainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void LoadStyleSheet();
    void WriteConfiguration(QJsonObject& io_Config);

    // The file work behind the configuration menu entries, without their
    // dialogs; each returns whether it succeeded and tells the user if not.
    // A name without ".dat" is saved with it.
    bool SaveConfigurationFile(const QString& i_FileName);
    bool LoadConfigurationFile(const QString& i_FileName);
    QString LastConfigurationDir() const;
    // The configuration loaded or saved last, which the title names; empty
    // before the first.
    QString ConfigurationFileName() const { return m_ConfigurationFile; }
    // Whether either page's set-up differs from the one loaded or saved last
    // (from the one of the start before that).
    bool HasUnsavedChanges() const;

    // The files of the command line, once the window is shown: the first
    // configuration among them is loaded as "Load configuration..." loads it,
    // then the first picture into the page shown as its "Load image..."
    // button does; the user is told of any further file, which is not opened.
    // Files dropped on the window anywhere, over any control, are opened
    // the same way, on the page shown.
    void OpenFiles(const QStringList& i_Files);

    // Where the update document is fetched from (scheme and host); the build
    // setting unless changed, which tests do before constructing a window.
    static void SetUpdateServerUrl(const QString& i_Url);
    static QString UpdateServerUrl();
    // How long one update check may take in all, kUpdateTimeoutMs unless
    // changed, which tests do to meet a silent server in little time.
    static void SetUpdateTimeout(int i_Milliseconds);
    static int UpdateTimeout();
    // The folder the program's own files (the user guide) are looked for
    // from: the running program's unless changed, which tests do.
    static void SetProgramFolder(const QString& i_Folder);
    static QString ProgramFolder();

private Q_SLOTS:
    void SLOT_ChangeMode(SDWord i_PageMode);
    void SLOT_ClickNVLink();
    void on_actionAbout_NV_Slicora_triggered();
    void on_actionCheck_for_Updates_triggered();
    void on_actionCheckUpdatesAtStart_toggled(bool i_Checked);
    void on_actionUserGuide_triggered();
    void on_actionLoadConfiguration_triggered();
    void on_actionSaveConfiguration_triggered();
    void on_actionSaveConfigurationAs_triggered();
    void on_actionSaveImages_triggered();
    void on_actionExportVideo_triggered();
    void on_actionRefresh_triggered();
    void on_actionUndo_triggered();
    void on_actionRedo_triggered();
    void on_actionZoomFit_triggered();
    void on_actionZoomActual_triggered();
    void fileIsReady(QNetworkReply* reply);
    void on_actionQuitter_triggered();

protected:
    // Undo and redo keys reach the window's entries also from a box being
    // typed in, whose own undo would only take back its text.
    bool eventFilter(QObject* i_Watched, QEvent* i_Event) override;
    // With unsaved changes, asks whether to save them first; the window
    // stays open when the user cancels or the save fails.
    void closeEvent(QCloseEvent* i_Event) override;

private:
    // The one place the unsaved-changes question is asked: Save, Discard or Cancel.
    QMessageBox::StandardButton askToSaveChanges();
    // "Save configuration..." and the close question's Save: into the file
    // the title names, or as saveConfigurationAs() while there is none.
    bool saveConfiguration();
    // "Save configuration as...": asks for the file, then saves; false when
    // cancelled or not saved.
    bool saveConfigurationAs();
    // File > Open Recent as the program's settings hold it: missing files
    // greyed, then Clear.
    void ShowRecentConfigurations();
    // Writes both pages' set-ups into i_FileName, that very name.
    bool writeConfigurationFile(const QString& i_FileName);
    // The pages' set-ups are now those of i_FileName.
    void takeAsSaved(const QString& i_FileName);
    void updateTitle();

    // i_UserAsked: "Check for Updates...", which always answers, rather than
    // the start-up check.
    void SendUpdateRequest(bool i_UserAsked);
    // The start-up check, unless the user turned it off.
    void StartUpdateCheck();
    void ShowConfigurationError(const QString& i_Text);
    void SetUpShortcuts();
    // The pages in a scroll area, the window sized to the screen's free area.
    void FitToScreen();
    // The menu entries that stand for buttons of the page shown follow them.
    void UpdatePageActions();
    // A drag of files over the window, or their drop: true when taken.
    bool TakeFileDrop(QEvent* i_Event);
    // Edit > Undo and Redo name the steps of the page shown.
    void UpdateEditActions();
    EditHistory& ShownHistory();
    // The view the View menu zooms: the canvas on the canvas page, RESULT
    // on the covering page.
    ViewZoom& ShownZoom();

    QNetworkAccessManager* m_Manager;
    QSettings m_Settings;
    PAGE_COVERING_OPTION m_CoveringPage;
    PAGE_CANVAS_OPTION m_CanvasPage;
    QString m_LastConfigurationDir;
    QString m_ConfigurationFile;
    Covering::Setup m_SavedCoveringSetup;
    Canvas::Setup m_SavedCanvasSetup;
    SourceMembers::Members m_SavedCoveringSource;
    SourceMembers::Members m_SavedCanvasSource;
    ExportStatus* m_ExportStatus = nullptr;
    UserGuideWindow* m_UserGuide = nullptr; // made when first asked for
    QString m_StyleSheet;
    QButtonGroup m_ModeButtonGroup;
};
