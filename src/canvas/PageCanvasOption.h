#pragma once

#include <QJsonObject>
#include <QWidget>

// Placeholder until the canvas page is built.
class PAGE_CANVAS_OPTION : public QWidget
{
    Q_OBJECT

public:
    explicit PAGE_CANVAS_OPTION(QWidget* parent = nullptr);

    void WriteConfiguration(QJsonObject& io_Config);
    void ReadConfiguration(const QJsonObject& i_Config);
};
