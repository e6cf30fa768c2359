// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// Text from outside (a file name, a settings file's value, received bytes) made safe to print
// on a terminal: every control character by its name in the notation (<ESC>, <BEL>, <CR>) and
// the characters a terminal would act on or not show (C1 controls, format characters) as their
// code point (<U+009B>). A terminal given it sets no title and clears no screen.
QString terminalText(const QString &text);
