// A Qt generic plugin that the command-line test loads into the real program
// (QT_QPA_GENERIC_PLUGINS=slicorastartupprobe): it keeps the program off the
// network, prints and closes every message box, and once the work the
// program queued at start-up is done, prints what the window holds and quits.
//
// Lines on standard output:
//   message=<text>            one per message box, newlines as "\n"
//   shown=<page>              the object name of the page shown
//   <page>/<widget>=<value>   the text of each named label and line edit, the
//                             value of each named spin box
#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

const QEvent::Type kStepEvent = static_cast<QEvent::Type>(QEvent::User + 417);

void PrintLine(const QString& i_Line)
{
    QString line = i_Line;
    line.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class StartupProbe : public QObject
{
public:
    StartupProbe()
    {
        // An HTTP proxy on a closed local port: the start-up update check
        // fails at once instead of looking up a host.
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1));
        qApp->installEventFilter(this);
        m_Boxes.setInterval(10);
        connect(&m_Boxes, &QTimer::timeout, this, [this] { closeMessageBox(); });
        m_Boxes.start();
    }

protected:
    bool eventFilter(QObject* i_Watched, QEvent* i_Event) override
    {
        // The window is shown just before the program queues its start-up
        // work, so a step posted now is delivered before that work, and the
        // step it posts in turn after it.
        if (i_Event->type() == QEvent::Show && !m_Window) {
            if (auto* window = qobject_cast<QMainWindow*>(i_Watched)) {
                m_Window = window;
                QCoreApplication::postEvent(this, new QEvent(kStepEvent));
            }
        }
        return false;
    }

    bool event(QEvent* i_Event) override
    {
        if (i_Event->type() != kStepEvent)
            return QObject::event(i_Event);
        if (m_Steps++ == 0)
            QCoreApplication::postEvent(this, new QEvent(kStepEvent));
        else
            finishWhenIdle();
        return true;
    }

private:
    // Delivered by the outermost event loop, a step that was posted after
    // the start-up work comes when that work has returned; in a loop nested
    // inside it (a progress or message box), the work is still running.
    void finishWhenIdle()
    {
        if (QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget()) {
            QTimer::singleShot(10, this, [this] { finishWhenIdle(); });
            return;
        }
        printState();
        QCoreApplication::quit();
    }

    void closeMessageBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        PrintLine(QStringLiteral("message=") + box->text());
        box->done(QMessageBox::Ok);
    }

    void printState()
    {
        // The title as the desktop shows it, with the unsaved-changes mark or without.
        if (QWindow* window = m_Window->windowHandle())
            PrintLine(QStringLiteral("title=") + window->title());
        auto* stack = m_Window->findChild<QStackedWidget*>(QStringLiteral("stackedWidgetGeneral"));
        if (stack && stack->currentWidget())
            PrintLine(QStringLiteral("shown=") + stack->currentWidget()->objectName());
        if (!stack)
            return;
        for (int index = 0; index < stack->count(); ++index) {
            QWidget* page = stack->widget(index);
            const QString prefix = page->objectName() + QLatin1Char('/');
            for (QWidget* widget : page->findChildren<QWidget*>()) {
                if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")))
                    continue;
                QString value;
                if (auto* label = qobject_cast<QLabel*>(widget))
                    value = label->text();
                else if (auto* edit = qobject_cast<QLineEdit*>(widget))
                    value = edit->text();
                else if (auto* spin = qobject_cast<QSpinBox*>(widget))
                    value = QString::number(spin->value());
                else
                    continue;
                PrintLine(prefix + widget->objectName() + QLatin1Char('=') + value);
            }
        }
    }

    QMainWindow* m_Window = nullptr;
    QTimer m_Boxes;
    int m_Steps = 0;
};

} // namespace

class StartupProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "StartupProbe.json")

public:
    QObject* create(const QString&, const QString&) override { return new StartupProbe; }
};

#include "StartupProbe.moc"
