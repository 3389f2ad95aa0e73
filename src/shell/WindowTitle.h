#pragma once

#include <QString>

// The main window's title: the name of the configuration loaded or saved
// last (none before the first), with Qt's "[*]" where the unsaved-changes
// mark goes. A "[*]" of the file's own name is shown as it is.
QString WindowTitle(const QString& i_ConfigurationFile);
