#pragma once

#include <QObject>

class QEvent;
class QWidget;

// Reports each time a widget becomes enabled or disabled, whoever changed it,
// so that something standing for the widget elsewhere (a menu entry and its
// shortcut) can follow. Owned by the widget.
class EnabledWatch : public QObject
{
    Q_OBJECT

public:
    explicit EnabledWatch(QWidget* i_Widget);

signals:
    void EnabledChanged(bool i_Enabled);

protected:
    bool eventFilter(QObject* i_Watched, QEvent* i_Event) override;
};
