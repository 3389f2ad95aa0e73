#include "BenchRuns.h"

#include <QFile>

#include <algorithm>

double Median(std::vector<double> i_Values)
{
    if (i_Values.empty())
        return 0;
    std::sort(i_Values.begin(), i_Values.end());
    const size_t middle = i_Values.size() / 2;
    return i_Values.size() % 2 ? i_Values[middle] : (i_Values[middle - 1] + i_Values[middle]) / 2;
}

ProgramArguments::ProgramArguments(const QStringList& i_Arguments)
{
    for (const QString& argument : i_Arguments)
        m_Bytes.push_back(QFile::encodeName(argument));
    for (QByteArray& argument : m_Bytes)
        m_Pointers.push_back(argument.data());
    m_Pointers.push_back(nullptr);
}
