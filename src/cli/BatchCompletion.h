#pragma once

#include <QString>

namespace BatchExport {

// The completion script of slicora-export for i_Shell ("bash" or "zsh"),
// made from the option table, so that it offers exactly the options --help
// lists and, where an option takes one of a few words, those words.
QString CompletionScript(const QString& i_Shell);

} // namespace BatchExport
