#pragma once

#include <QString>
#include <QtGlobal>

// Qt's notes that say nothing about the run: the runtime folder of a user
// without a desktop session (the tool never uses it) and libpng's warnings
// about ancillary chunks of a picture it still reads. The batch tool keeps
// them off its error stream, where users and scripts read its own problems;
// every other message of Qt still goes there.
namespace QtMessageFilter {

bool IsHarmless(QtMsgType i_Type, const QString& i_Message);

// From then on, for the whole process; call before the application object
// is made, which is when the runtime folder note comes.
void Install();

} // namespace QtMessageFilter
