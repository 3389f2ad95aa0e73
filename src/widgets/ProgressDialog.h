#pragma once

#include "engine/shared/ProgressToken.h"
#include "engine/picture/PictureLoader.h"

#include <QString>

#include <functional>
#include <type_traits>

class QWidget;

// The window's side of long work: the program's progress dialog over work
// that runs in a thread of its own.
namespace ProgressDialog {

// Runs i_Work in a thread of its own while a modal progress dialog with a
// Cancel button shows io_Progress.done out of i_Total (or WaitingText(), with
// the holder, while io_Progress.waiting is set, and a "Stop waiting" button
// that sets io_Progress.stopWaiting); the caller's event loop keeps running
// meanwhile, so the window repaints. The dialog appears only when the work
// lasts more than a moment. i_Status, when given, is asked as the dialog is
// updated for a line under the label (frames done, their rate, time left).
void ShowWhile(QWidget* i_Parent, const QString& i_Label, int i_Total, ProgressToken& io_Progress,
                       const std::function<void()>& i_Work, const std::function<QString()>& i_Status = {});

// The same, returning what i_Work returned.
template <typename Work>
auto Run(QWidget* i_Parent, const QString& i_Label, int i_Total, ProgressToken& io_Progress,
                           Work i_Work, const std::function<QString()>& i_Status = {}) -> decltype(i_Work())
{
    if constexpr (std::is_void_v<decltype(i_Work())>) {
        ShowWhile(i_Parent, i_Label, i_Total, io_Progress, i_Work, i_Status);
    } else {
        decltype(i_Work()) result{};
        ShowWhile(i_Parent, i_Label, i_Total, io_Progress, [&] { result = i_Work(); }, i_Status);
        return result;
    }
}

// Load in a thread of its own behind the program's progress dialog, which
// appears if the load lasts and can cancel it; the caller's event loop keeps
// running meanwhile and user input is held back. Returns when the load is
// over.
PictureLoader::Result LoadPicture(QWidget* i_Parent, const QString& i_FileName);

} // namespace ProgressDialog
