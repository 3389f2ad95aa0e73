#pragma once

#include <QByteArray>
#include <QSize>
#include <QStringList>

#include <vector>

// The median of a benchmark's runs; 0 for none.
double Median(std::vector<double> i_Values);

// A child's argument vector (the program first) in the file system's
// encoding, for exec and posix_spawn.
class ProgramArguments
{
public:
    explicit ProgramArguments(const QStringList& i_Arguments);
    char** argv() { return m_Pointers.data(); }

private:
    std::vector<QByteArray> m_Bytes;
    std::vector<char*> m_Pointers;
};

// Saves a covering set-up as the window does: i_Columns x i_Rows outputs of
// i_Output, every seam covering i_Covering pixels, prefix "wall", slicing
// i_Picture at i_Quality.
bool WriteCoveringWall(const QString& i_Path, int i_Columns, int i_Rows, QSize i_Output, int i_Covering, int i_Quality,
                       const QString& i_Picture);
