#pragma once

#include <QLabel>

// A label that reports any mouse button's release on it as a click.
class ClickableQLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClickableQLabel(QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

public Q_SLOTS:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
