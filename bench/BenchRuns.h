#pragma once

#include <QByteArray>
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
