#include "cli/QtMessageFilter.h"

#include <QLatin1String>

namespace QtMessageFilter {

namespace {

QtMessageHandler& previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

void Filter(QtMsgType i_Type, const QMessageLogContext& i_Context, const QString& i_Message)
{
    if (IsHarmless(i_Type, i_Message))
        return;
    previousHandler()(i_Type, i_Context, i_Message);
}

} // namespace

bool IsHarmless(QtMsgType i_Type, const QString& i_Message)
{
    if (i_Type != QtWarningMsg)
        return false;
    // libpng's errors, which do stop a picture, come as "libpng error:".
    if (i_Message.startsWith(QLatin1String("libpng warning: ")))
        return true;
    // Every note QStandardPaths has about the runtime folder: unset, made in
    // /tmp, or with permissions it does not like.
    return i_Message.startsWith(QLatin1String("QStandardPaths: "))
        && (i_Message.contains(QLatin1String("XDG_RUNTIME_DIR"))
            || i_Message.contains(QLatin1String("runtime directory")));
}

void Install()
{
    QtMessageHandler previous = qInstallMessageHandler(Filter);
    // The first call returns Qt's own handler; a second keeps it.
    if (previous != Filter)
        previousHandler() = previous;
}

} // namespace QtMessageFilter
