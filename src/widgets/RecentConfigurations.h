#pragma once

#include <QString>
#include <QStringList>

// The configurations last loaded or saved, most recent first, kept across
// runs in the program's settings for File > Open Recent.
namespace RecentConfigurations {

constexpr int kMaxCount = 10;

QStringList List();
// i_FileName goes first, once; the oldest past kMaxCount goes.
void Add(const QString& i_FileName);
void Clear();

} // namespace RecentConfigurations
