#pragma once

#include <QObject>

// While it lives, the user's clicks, keys, shortcuts and close requests are
// kept from every window but progress dialogs. Work that runs behind a
// progress dialog keeps the event loop going, and the dialog only appears
// after a moment; until then nothing may start a second run, change the
// settings being used or close the window.
class BusyInputGuard : public QObject
{
public:
    BusyInputGuard();
    ~BusyInputGuard() override;

protected:
    bool eventFilter(QObject* i_Watched, QEvent* i_Event) override;
};
