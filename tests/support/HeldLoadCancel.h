#pragma once

#include "support/OpenGate.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace TestSupport {

// Presses Cancel on a load's progress dialog once it shows while the load
// is held at i_Gate, then lets the load go on, so the cancel always lands
// during the load however fast the machine.
class HeldLoadCancel
{
public:
    explicit HeldLoadCancel(OpenGate& io_Gate)
    {
        m_Poll.setInterval(10);
        QObject::connect(&m_Poll, &QTimer::timeout, [this, &io_Gate] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (m_Cancelled || !dialog || !dialog->isVisible() || !io_Gate.isWaitedFor())
                return;
            QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
            m_Cancelled = true;
            io_Gate.release();
        });
        m_Poll.start();
    }

    bool cancelled() const { return m_Cancelled; }
    void stop() { m_Poll.stop(); }

private:
    QTimer m_Poll;
    bool m_Cancelled = false;
};

} // namespace TestSupport
