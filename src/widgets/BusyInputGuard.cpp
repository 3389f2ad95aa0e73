/*
 * Filters the events of the whole application from construction to destruction, swallowing user
 * input by returning true and letting everything else, such as painting and timers, through.
 */
#include "widgets/BusyInputGuard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QWidget>
#include <QWindow>

BusyInputGuard::BusyInputGuard()
{
    QCoreApplication::instance()->installEventFilter(this);
}

BusyInputGuard::~BusyInputGuard()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool BusyInputGuard::eventFilter(QObject* i_Watched, QEvent* i_Event)
{
    switch (i_Event->type()) {
    // Swallowed before the target is looked at, so shortcuts do not reach progress dialogs either.
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
        break;
    default:
        return false;
    }
    // window() climbs to the top-level widget, so a click on a dialog's Cancel button passes.
    if (auto* widget = qobject_cast<QWidget*>(i_Watched))
        return !qobject_cast<QProgressDialog*>(widget->window());
    // A progress dialog's window is modal; the windows it blocks are not.
    if (auto* window = qobject_cast<QWindow*>(i_Watched))
        return window->modality() == Qt::NonModal;
    return false;
}
