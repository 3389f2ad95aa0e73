#include "widgets/ProgressDialog.h"

#include "widgets/BusyInputGuard.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

namespace ProgressDialog {

void ShowWhile(QWidget* i_Parent, const QString& i_Label, int i_Total, ProgressToken& io_Progress,
                       const std::function<void()>& i_Work, const std::function<QString()>& i_Status)
{
    // Not a pool thread: the work itself waits for pool threads.
    QThread* thread = QThread::create(i_Work);

    QProgressDialog dialog(i_Label, QObject::tr("Cancel"), 0, qMax(1, i_Total), i_Parent);
    dialog.setWindowTitle(QStringLiteral("NV Slicora"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(400);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setValue(0);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] { io_Progress.cancel.store(true); });

    QEventLoop loop;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (dialog.wasCanceled()) {
            io_Progress.cancel.store(true);
            return;
        }
        QString label = io_Progress.waiting.load() ? WaitingText() : i_Label;
        if (i_Status && !io_Progress.waiting.load())
            label += QLatin1Char('\n') + i_Status();
        if (dialog.labelText() != label)
            dialog.setLabelText(label);
        dialog.setValue(qMin(io_Progress.done.load(), qMax(1, i_Total)));
    });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    timer.start();
    thread->start();
    loop.exec();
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
