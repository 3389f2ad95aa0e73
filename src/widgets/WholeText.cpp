/*
 * Raises a line edit's limit to fit a loaded text, then lowers it from a textChanged handler.
 */
#include "widgets/WholeText.h"

#include <QLineEdit>

namespace {

const char* const kLimitWatched = "slicoraLimitWatched";

} // namespace

void SetWholeText(QLineEdit* io_Field, const QString& i_Text, int i_MaxLength)
{
    // Must precede setText, which cuts to the current limit.
    io_Field->setMaxLength(qMax(i_MaxLength, i_Text.size()));
    io_Field->setText(i_Text);
    // One handler per field: it keeps the first call's i_MaxLength, so later calls should pass the
    // same.
    if (io_Field->property(kLimitWatched).toBool())
        return;
    io_Field->setProperty(kLimitWatched, true);
    QObject::connect(io_Field, &QLineEdit::textChanged, io_Field, [io_Field, i_MaxLength](const QString& i_Now) {
        if (io_Field->maxLength() <= i_MaxLength || i_Now.size() > i_MaxLength)
            return;
        // Setting the limit puts the cursor at the end.
        const int cursor = io_Field->cursorPosition();
        io_Field->setMaxLength(i_MaxLength);
        io_Field->setCursorPosition(cursor);
    });
}
