/*
 * Filters its widget's events and turns each EnabledChange into a signal with the new state, never
 * holding the event back.
 */
#include "widgets/EnabledWatch.h"

#include <QEvent>
#include <QWidget>

EnabledWatch::EnabledWatch(QWidget* i_Widget)
    : QObject(i_Widget)
{
    i_Widget->installEventFilter(this);
}

bool EnabledWatch::eventFilter(QObject* i_Watched, QEvent* i_Event)
{
    if (i_Event->type() == QEvent::EnabledChange)
        emit EnabledChanged(static_cast<QWidget*>(i_Watched)->isEnabled());
    return false;
}
