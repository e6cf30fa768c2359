// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QTextDocument>

#include <memory>

class LiveTextView;

namespace TestSupport {

// What a live text view shows, as a document: one block per line, with the view's formats
// (gray names, bold blue ranges, the note), so that tests read it as they read any text view.
std::unique_ptr<QTextDocument> shownDocument(const LiveTextView *view);

} // namespace TestSupport
