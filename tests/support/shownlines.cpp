// SPDX-License-Identifier: Apache-2.0
#include "support/shownlines.h"

#include "panels/livetextview.h"

#include <QTextBlock>
#include <QTextCursor>

namespace TestSupport {

std::unique_ptr<QTextDocument> shownDocument(const LiveTextView *view)
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document.get());
    const int lines = view->lineCount();
    for (int line = 0; line < lines; ++line) {
        if (line > 0)
            cursor.insertBlock();
        const QString text = view->lineText(line);
        const int start = cursor.position();
        // The explicit empty format keeps a styled end of the previous line from carrying over.
        cursor.insertText(text, QTextCharFormat());
        for (const QTextLayout::FormatRange &range : view->lineFormats(line)) {
            QTextCursor styled(document.get());
            styled.setPosition(start + range.start);
            styled.setPosition(start + range.start + range.length, QTextCursor::KeepAnchor);
            styled.setCharFormat(range.format);
        }
    }
    return document;
}

} // namespace TestSupport
