/*
 * Passes the parent widget on to QWidget; the other methods have empty bodies, so calling them
 * changes nothing.
 */
#include "covering/PageCoveringOption.h"

PAGE_COVERING_OPTION::PAGE_COVERING_OPTION(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags())
{
}

void PAGE_COVERING_OPTION::WriteConfiguration(QJsonObject&) {}
void PAGE_COVERING_OPTION::ReadConfiguration(const QJsonObject&) {}
void PAGE_COVERING_OPTION::ClearResultPreview() {}
void PAGE_COVERING_OPTION::UpdateCoveringSizeLabel() {}
void PAGE_COVERING_OPTION::RefreshResult() {}
