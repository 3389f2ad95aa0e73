/*
 * Helpers for benchmarks: a median of timings, a null-terminated argument vector, and a covering
 * configuration written to disk with the same covering on each seam.
 */
#include "BenchRuns.h"

#include "engine/configuration/ConfigurationFile.h"
#include "engine/covering/CoveringConfiguration.h"
#include "engine/covering/CoveringSetup.h"

#include <QFile>
#include <QJsonObject>

#include <algorithm>

double Median(std::vector<double> i_Values)
{
    // Returns before middle - 1 can wrap below zero on an empty list.
    if (i_Values.empty())
        return 0;
    std::sort(i_Values.begin(), i_Values.end());
    const size_t middle = i_Values.size() / 2;
    // Four runs 4, 1, 3, 2 sort to 1, 2, 3, 4, so middle is 2 and the result is (2 + 3) / 2 = 2.5.
    return i_Values.size() % 2 ? i_Values[middle] : (i_Values[middle - 1] + i_Values[middle]) / 2;
}

ProgramArguments::ProgramArguments(const QStringList& i_Arguments)
{
    for (const QString& argument : i_Arguments)
        m_Bytes.push_back(QFile::encodeName(argument));
    // Runs once m_Bytes is complete: the pointers aim into its arrays, so m_Bytes must not change
    // afterwards.
    for (QByteArray& argument : m_Bytes)
        m_Pointers.push_back(argument.data());
    m_Pointers.push_back(nullptr);
}

bool WriteCoveringWall(const QString& i_Path, int i_Columns, int i_Rows, QSize i_Output, int i_Covering, int i_Quality,
                       const QString& i_Picture)
{
    Covering::Setup setup;
    setup.columns = i_Columns;
    setup.rows = i_Rows;
    setup.outputSize = i_Output;
    for (int i = 0; i < Covering::kSeamCount; ++i) {
        setup.horizontal.values[size_t(i)] = i_Covering;
        setup.vertical.values[size_t(i)] = i_Covering;
    }
    setup.quality = i_Quality;
    setup.prefix = QStringLiteral("wall");
    setup.picturePath = i_Picture;
    QJsonObject root;
    Covering::WriteConfiguration(setup, root);
    QFile file(i_Path);
    return file.open(QIODevice::WriteOnly) && file.write(ConfigurationFile::Serialize(root)) > 0;
}
