/*
 * Runs work in a new thread while the calling thread stays in a local event loop behind a progress
 * dialog. Both sides meet in the ProgressToken: the work stores its progress and whether it waits,
 * a timer copies that into the dialog, and the buttons set flags the work has to look at.
 * ShowWhile returns only when the thread has ended, cancelled or not, so the work may write to its
 * caller's locals.
 */
#include "widgets/ProgressDialog.h"

#include "widgets/BusyInputGuard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>

namespace ProgressDialog {

namespace {

// A button of the dialog's own kept left of its Cancel button, whose place
// the dialog decides as it lays itself out: moved as Cancel moves.
class BesideCancel : public QObject
{
public:
    BesideCancel(QPushButton& io_Button, QProgressDialog& io_Dialog)
        : m_Button(io_Button)
        , m_Dialog(io_Dialog)
    {
        // Cancel has no name to ask for, so it is found as the dialog's other direct push button.
        // Without one, setShown does nothing and the button stays hidden.
        for (QPushButton* button : io_Dialog.findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (button != &io_Button)
                m_Cancel = button;
        }
        if (m_Cancel)
            m_Cancel->installEventFilter(this);
        // A child that is not hidden explicitly would appear together with the dialog.
        io_Button.hide();
    }

    void setShown(bool i_Shown)
    {
        // isVisible() is also false while the dialog itself is not on screen, so showing is
        // repeated at each tick until it is.
        if (i_Shown == m_Button.isVisible() || !m_Cancel)
            return;
        if (!i_Shown) {
            m_Button.hide();
            return;
        }
        const QStyle* style = m_Dialog.style();
        const int spacing = style->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &m_Dialog);
        const int margins = style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &m_Dialog)
            + style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &m_Dialog);
        // Cancel is at the right or, in some styles, in the middle.
        const bool centred = style->styleHint(QStyle::SH_ProgressDialog_CenterCancelButton, nullptr, &m_Dialog);
        const int width = m_Button.sizeHint().width();
        // A centred Cancel needs the same room on its right to stay in the middle. With margins
        // 22, width 90, spacing 6 and Cancel 80 that is 198, or 294 when centred.
        const int room = margins + width + spacing + m_Cancel->width() + (centred ? width + spacing : 0);
        if (m_Dialog.minimumWidth() < room)
            m_Dialog.setMinimumWidth(room);
        place();
        m_Button.show();
    }

protected:
    bool eventFilter(QObject* i_Watched, QEvent* i_Event) override
    {
        if (i_Event->type() == QEvent::Move || i_Event->type() == QEvent::Resize)
            place();
        return QObject::eventFilter(i_Watched, i_Event);
    }

private:
    void place()
    {
        const int spacing = m_Dialog.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &m_Dialog);
        const QSize size(m_Button.sizeHint().width(), m_Cancel->height());
        // Cancel at x 200 with spacing 6 and width 90 puts the button at x 104, as high as Cancel.
        m_Button.setGeometry(QRect(QPoint(m_Cancel->x() - spacing - size.width(), m_Cancel->y()), size));
    }

    QPushButton& m_Button;
    QProgressDialog& m_Dialog;
    QPushButton* m_Cancel = nullptr;
};

} // namespace

void ShowWhile(QWidget* i_Parent, const QString& i_Label, int i_Total, ProgressToken& io_Progress,
                       const std::function<void()>& i_Work, const std::function<QString()>& i_Status)
{
    // Not a pool thread: the work itself waits for pool threads.
    QThread* thread = QThread::create(i_Work);

    // A range of 0 to 0 would show a busy indicator, so the maximum is at least 1.
    QProgressDialog dialog(i_Label, QObject::tr("Cancel"), 0, qMax(1, i_Total), i_Parent);
    dialog.setWindowTitle(QStringLiteral("NV Slicora"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(400);
    // With these two on, the dialog would hide as soon as the value reached its maximum, though
    // the work may still be running.
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setValue(0);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] { io_Progress.cancel.store(true); });
    // While the work waits for a folder that another export holds, a second
    // button beside Cancel stops the wait: the export is refused, naming the
    // holder, where Cancel says it was cancelled.
    QPushButton stopWaiting(QObject::tr("Stop waiting"), &dialog);
    stopWaiting.setObjectName(QStringLiteral("stopWaiting"));
    BesideCancel stopWaitingPlace(stopWaiting, dialog);
    QObject::connect(&stopWaiting, &QPushButton::clicked, [&] {
        io_Progress.stopWaiting.store(true);
        stopWaiting.setEnabled(false);
    });

    QEventLoop loop;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // A cancelled dialog has hidden itself and is left alone from here on; the loop still runs
        // until the work ends.
        if (dialog.wasCanceled()) {
            io_Progress.cancel.store(true);
            return;
        }
        const bool waiting = io_Progress.waiting.load();
        QString label = waiting ? WaitingText(io_Progress.holder()) : i_Label;
        if (i_Status && !waiting)
            label += QLatin1Char('\n') + i_Status();
        // Set only when changed, which spares the dialog a new layout every 50 ms.
        if (dialog.labelText() != label)
            dialog.setLabelText(label);
        stopWaitingPlace.setShown(waiting);
        // For a modal dialog setValue() processes events, so a click on Cancel may be handled
        // before it returns.
        dialog.setValue(qMin(io_Progress.done.load(), qMax(1, i_Total)));
    });
    // Connected before the start, so that work which ends at once still ends the loop.
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    timer.start();
    thread->start();
    loop.exec();
    // finished() comes shortly before the thread is really over, and a QThread must not be deleted
    // while it runs.
    thread->wait();
    delete thread;
}

PictureLoader::Result LoadPicture(QWidget* i_Parent, const QString& i_FileName)
{
    PictureLoader::Result result;
    ProgressToken progress;
    const BusyInputGuard guard;
    ShowWhile(i_Parent, QCoreApplication::translate("PictureLoader", "Loading the picture..."),
                                      1000, progress, [&] { result = PictureLoader::Load(i_FileName, &progress); });
    return result;
}

} // namespace ProgressDialog
