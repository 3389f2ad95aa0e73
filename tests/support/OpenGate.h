#pragma once

#include <QString>

// Holds back whoever opens a file, this process included, until released:
// a write lease on the file makes the kernel block every other open of it
// until the lease is given up. A load that must still be running while a
// test looks at the window waits at its open(), however fast the machine.
// The kernel gives a lease up by itself after /proc/sys/fs/lease-break-time
// (45 s by default), so a test that never releases it does not hang.
class OpenGate
{
public:
    explicit OpenGate(const QString& i_Path);
    ~OpenGate();
    OpenGate(const OpenGate&) = delete;
    OpenGate& operator=(const OpenGate&) = delete;

    // False when this file system or user cannot hold a lease.
    bool isActive() const { return m_Descriptor >= 0; }
    // Whether someone is waiting to open the file.
    bool isWaitedFor() const;
    void release();

private:
    int m_Descriptor = -1;
    void (*m_PreviousHandler)(int) = nullptr;
};
