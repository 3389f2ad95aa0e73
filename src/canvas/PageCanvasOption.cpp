/*
 * Hands the parent on to QWidget; reading or writing the configuration changes nothing.
 */
#include "canvas/PageCanvasOption.h"

PAGE_CANVAS_OPTION::PAGE_CANVAS_OPTION(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags())
{
}

void PAGE_CANVAS_OPTION::WriteConfiguration(QJsonObject&) {}
void PAGE_CANVAS_OPTION::ReadConfiguration(const QJsonObject&) {}
