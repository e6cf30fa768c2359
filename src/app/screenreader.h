// SPDX-License-Identifier: Apache-2.0
#pragma once

// Whether a screen reader is running: Qt's accessibility is active, or the desktop's
// accessibility bus says a screen reader is on.
bool screenReaderActive();
// The answer at the first call, the same for the rest of the run: main asks once at start-up,
// so that the help does not change its kind while the program runs.
bool screenReaderActiveAtStart();
