#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

class QApplication;

// One offscreen application for the whole fuzzing run; the pages are widgets.
QApplication& FuzzApplication();

// Delivers what the event loop would between two user actions, above all the
// deferred deletions of replaced scenes; without it they pile up over a run
// and every input looks like a leak.
void FuzzSettle();

inline QByteArray FuzzBytes(const uint8_t* i_Data, size_t i_Size)
{
    return QByteArray(reinterpret_cast<const char*>(i_Data), int(i_Size));
}
