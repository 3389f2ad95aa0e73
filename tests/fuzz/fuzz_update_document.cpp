// The update document arrives from the network.
#include "FuzzSupport.h"

#include "shell/UpdateCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const UpdateDocument document = ReadUpdateDocument(FuzzBytes(data, size));
    for (const bool userAsked : {false, true}) {
        const UpdateReplyOutcome outcome = DecideUpdateReply(document, document.name, userAsked);
        if (outcome.box == UpdateReplyOutcome::Box::Announcement) {
            const QString text = UpdateAnnouncementText(document.version, document.url);
            // The announcement's markup is ours alone: one link at the most.
            if (text.count(QStringLiteral("<a ")) > 1 || text.count(QStringLiteral("</a>")) > 1)
                __builtin_trap();
        }
    }
    return 0;
}
