#pragma once

#include <QString>

class QLineEdit;

// Puts a text read from a file into a field whole, even when it is longer than
// the i_MaxLength characters the field takes when typing: cut to fit, a name
// would change without a word, while whole it reaches the check that refuses it
// with its reason. Once the text is no longer than i_MaxLength, the field's
// limit is i_MaxLength again.
void SetWholeText(QLineEdit* io_Field, const QString& i_Text, int i_MaxLength);
