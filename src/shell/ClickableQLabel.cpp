/*
 * Turns the release of a mouse button into clicked(), then accepts the event.
 */
#include "shell/ClickableQLabel.h"

#include <QMouseEvent>

ClickableQLabel::ClickableQLabel(QWidget* parent)
    : QLabel(parent, Qt::WindowFlags())
{
}

void ClickableQLabel::mouseReleaseEvent(QMouseEvent* event)
{
    Q_EMIT clicked();
    event->accept();
}
