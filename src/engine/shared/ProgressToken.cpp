/*
 * Passes the holder's name between the working and displaying threads under a mutex, since a
 * QString, unlike the atomic members, must not be read while it is being written.
 */
#include "engine/shared/ProgressToken.h"

QString ProgressToken::holder() const
{
    const std::lock_guard<std::mutex> lock(m_HolderMutex);
    return m_Holder;
}

void ProgressToken::setHolder(const QString& i_Holder)
{
    const std::lock_guard<std::mutex> lock(m_HolderMutex);
    m_Holder = i_Holder;
}

QString WaitingText(const QString& i_Holder)
{
    if (i_Holder.isEmpty())
        return QStringLiteral("Waiting for another export into this folder to finish...");
    return QStringLiteral("Waiting for another export into this folder to finish: %1 holds it...").arg(i_Holder);
}
