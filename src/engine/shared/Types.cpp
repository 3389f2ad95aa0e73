/*
 * Ties each alias name to the meta-type id of its built-in type, so lookups by either name agree.
 */
#include "engine/shared/Types.h"

#include <QMetaType>

void RegisterTypeAliases()
{
    qRegisterMetaType<Bool>("Bool");
    qRegisterMetaType<Byte>("Byte");
    qRegisterMetaType<Word>("Word");
    qRegisterMetaType<DWord>("DWord");
    qRegisterMetaType<QWord>("QWord");
    qRegisterMetaType<SByte>("SByte");
    qRegisterMetaType<SWord>("SWord");
    qRegisterMetaType<SDWord>("SDWord");
}
