/*
 * Declares a widget with two methods that take a JSON configuration object and three that take no
 * arguments.
 */
#pragma once

#include <QJsonObject>
#include <QWidget>

// Placeholder until the covering page is built.
class PAGE_COVERING_OPTION : public QWidget
{
    Q_OBJECT

public:
    explicit PAGE_COVERING_OPTION(QWidget* parent = nullptr);

    void WriteConfiguration(QJsonObject& io_Config);
    void ReadConfiguration(const QJsonObject& i_Config);
    void ClearResultPreview();
    void UpdateCoveringSizeLabel();
    void RefreshResult();
};
