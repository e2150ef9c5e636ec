// Texts that the bridge's server writes and the window shows as they are: a pause's reason, a held
// deposit's reason, the "error" of a refused request, the transaction id it reports for a
// broadcast, and what a message about an answer that does not read quotes of it (a key, the place
// where the JSON stopped). Such a text can carry anything, so before it is shown its control
// characters go (bidirectional embeddings, overrides and isolates, and every C0 and C1 control;
// line and paragraph breaks and tabs become spaces), and it is set inside a bidirectional isolate
// (U+2068 ... U+2069), so that a right-to-left text, or a text meant to turn the words around it,
// changes the order of nothing outside it.
#pragma once

#include <QString>
#include <QStringView>

namespace orvanta {

// `text` without control characters, breaks and tabs as spaces, white space trimmed at both ends.
QString plainServerText(QStringView text);

// plainServerText(text) between U+2068 (first strong isolate) and U+2069 (pop directional
// isolate); the empty text when nothing is left of it.
QString isolatedServerText(QStringView text);

// The plain text ends a sentence: its last character, past closing quotes and brackets, is a full
// stop, a question or exclamation mark or an ellipsis (in any script).
bool endsSentence(QStringView plainText);

} // namespace orvanta
