#pragma once

#include <QString>
#include <QStringList>

namespace BatchExport {

// One folder name per picture, for slicing several pictures in one run: the
// picture's base name ("picture" when it has none), made unique in the run
// with "-2", "-3", ... Names that differ only in case count as one, as they
// do on the file systems the program is mostly used on. The same pictures
// give the same names in every run, so a repeated run replaces its files.
QStringList PictureFolderNames(const QStringList& i_Pictures);

} // namespace BatchExport
