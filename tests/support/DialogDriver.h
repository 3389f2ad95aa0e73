#pragma once

#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace TestSupport {

// Acts on every modal dialog of type T that opens while it lives, as a user
// would (pick a file, a colour, cancel). It keeps polling until a dialog is
// really there, shown and on top, so it never races the dialog's opening,
// however slow the machine. Each dialog is acted on once; one the act left
// open is rejected on the next poll, so a failed act fails the test instead
// of hanging it. i_Ready, when given, delays the act until it holds.
template <class T>
class DialogDriver
{
public:
    explicit DialogDriver(std::function<void(T*)> i_Act, std::function<bool()> i_Ready = {})
        : m_Act(std::move(i_Act))
        , m_Ready(std::move(i_Ready))
        , m_Claim([](QWidget* i_Dialog) { return qobject_cast<T*>(i_Dialog) != nullptr; })
    {
        m_Timer.setInterval(10);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] { poll(); });
        m_Timer.start();
    }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // Dialogs acted on, and those the act left open.
    int count() const { return m_Count; }
    int leftOpen() const { return m_LeftOpen; }

private:
    void poll()
    {
        if (m_Acting)
            return;
        T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (dialog == m_Handled.data()) {
            ++m_LeftOpen;
            static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
            return;
        }
        if (m_Ready && !m_Ready())
            return;
        m_Handled = dialog;
        ++m_Count;
        m_Acting = true;
        m_Act(dialog);
        m_Acting = false;
    }

    std::function<void(T*)> m_Act;
    std::function<bool()> m_Ready;
    DialogClaim m_Claim;
    QTimer m_Timer;
    QPointer<T> m_Handled;
    int m_Count = 0;
    int m_LeftOpen = 0;
    bool m_Acting = false;
};

// Types i_Path into the dialog's file name box and accepts, as a user does.
// Not QFileDialog::selectFile(): it leaves the box alone once the box has the
// focus, which it gets when the dialog's window is activated - a moment that
// depends on the machine's load.
inline void PickFile(QFileDialog* i_Dialog, const QString& i_Path)
{
    if (auto* name = i_Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(i_Path);
    static_cast<QDialog*>(i_Dialog)->accept();
}

} // namespace TestSupport
