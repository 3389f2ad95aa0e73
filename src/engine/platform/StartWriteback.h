#pragma once

class QFile;

// Starts writing an open file's data to disk without waiting for it. Renamed
// over an existing name, a new file's data is otherwise written out by the
// rename itself (ext4 does so to spare the old content's readers an empty
// file after a crash), inside the folder's lock, so that every rename and
// every new file in the folder waits for each file's writeback in turn.
// Started beforehand, the writeback of many files runs side by side. Does
// nothing where the system has no such call; a failure changes nothing, as
// the close and rename report their own.
void StartWriteback(QFile& io_File);
